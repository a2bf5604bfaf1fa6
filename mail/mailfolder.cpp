#include "mail/mailfolder.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "mail/composemail.h"
#include "mail/mailfile.h"
#include "mail/mailmessage.h"

namespace {

constexpr char sendprefix[] = "send:";

// Real paths, so that neither ".." nor a link leads out of the mail path.
String resolved(const String& path)
{
    char* real = ::realpath(path.text(), nullptr);
    if (!real)
        return String();
    String out(real);
    std::free(real);
    return out;
}

// Folders are named by menu lines that servers send, so only files below the
// mail path are opened; anything else stays private to the user.
bool inmailpath(const String& file)
{
    String folder = resolved(settings().mailpath);
    String real = resolved(file);
    if (real.empty())
        return true;
    if (folder.empty())
        return false;
    if (!folder.str().ends_with('/'))
        folder += '/';
    return real.startswith(folder.text());
}

}

MailFolder::MailFolder(Node* parent, const String& descriptor, bool keepsingle)
    : Menu(parent, descriptor, keepsingle)
{
    String fields = descriptor;
    fields.cuthead('\t');
    m_selector = fields.cuthead('\t');
    if (m_selector.startswith("1mail:") || m_selector.startswith("mail:"))
        m_selector.cuthead(':');
    m_inbox = m_selector == "inbox" ? 1 : 0;
    if (m_inbox && !load(false))
        setname("Incoming Mail (no messages)");
}

String MailFolder::descriptor() const
{
    // The inbox's title counts its messages; the bookmark keeps a plain one.
    return "1" + (m_inbox ? String("Incoming Mail") : name()) + "\tmail:" + m_selector;
}

MailFolder::~MailFolder()
{
    // The messages read from the file; they go before it closes.
    Menu::release();
}

String MailFolder::path() const
{
    return m_inbox ? settings().mailpath + user().loginname : m_selector;
}

Node* MailFolder::current(const Command& cmd)
{
    if (!m_selector.startswith(sendprefix))
        return Menu::current(cmd);
    composemail(Command(op::none, String(m_selector.sub(5))), String(), String(), String(), String(), false);
    Node* now = currentobject();
    return now ? now->current(nocommand()) : nullptr;
}

bool MailFolder::fetch()
{
    if (!load(true))
        return false;
    // The inbox lists its messages when it is made, perhaps before it has a
    // window; they show in the one it has now.
    if (item(0)->window() != window())
        for (int i = 0; i < count(); ++i)
            item(i)->setwindow(window());
    return true;
}

bool MailFolder::load(bool report)
{
    if (count() > 0)
        return true;
    String file = path();
    m_file.reset();
    if (!inmailpath(file)) {
        debug("Mail folder outside the mail path: " + file.str());
        if (report)
            reportnow("Mail folders outside the mail path are not opened");
        return false;
    }
    m_file = std::make_unique<MailFile>(file);
    if (!m_file->isopen()) {
        if (report)
            reportnow("No mail messages");
        return false;
    }
    String line;
    if (!m_file->readline(line)) {
        if (report)
            showstatus("No mail messages");
        return false;
    }
    if (!line.startswith("From ")) {
        debug("Error: first line was " + line.str());
        if (report)
            reportnow("Could not open mail folder; corrupted header");
        return false;
    }
    showstatus("Reading mail file...");
    while (!m_file->failed()) {
        frontend().busy();
        if (cancel::pressed()) {
            // A list cut short would pass for the whole folder; the next visit reads it again.
            Menu::release();
            reporterror("Retrieval aborted by user.");
            return false;
        }
        auto message = std::make_unique<MailMessage>(this, line, *m_file);
        message->setnumber(count() + 1);
        if (!additem(std::move(message)))
            break;
    }
    // Counted afresh at every listing, so mail that came in since shows in the title.
    if (m_inbox) {
        int n = count();
        setname("Incoming Mail (" + std::to_string(n) + (n == 1 ? " message)" : " messages)"));
    }
    if (!errorpending())
        showstatus("");
    return true;
}

Columns MailFolder::columns() const
{
    return {"mail", {"From", "Subject", "Lines"}};
}
