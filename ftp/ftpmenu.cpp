#include "ftp/ftpmenu.h"

#include <memory>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "ftp/ftpleaf.h"
#include "ftp/ftpreference.h"
#include "ftp/ftpreplies.h"
#include "ftp/ftptree.h"
#include "menus/fetchsteps.h"
#include "net/sockstream.h"

FTP::FTP(Node* parent, const String& descriptor, bool keepsingle) : Menu(parent, descriptor, keepsingle)
{
    FTPReference r = FTPReference::read(descriptor);
    m_host = r.host;
    m_path = r.path;
}

String FTP::descriptor() const
{
    return FTPReference{m_host, m_path}.write('1', name());
}

Node* FTP::info(const Command& cmd)
{
    if (currentobject() == this)
        return Menu::info(cmd);
    String text = ftplocation("This item is a menu of items available via ftp.  It is located", m_host, m_path);
    String connection = ftpconnectionline(m_host);
    if (!connection.empty())
        text += "\n\n" + connection;
    return showlocation(this, "Information on an FTP Menu", text);
}

String FTP::protection() const
{
    return ftpprotection(m_host);
}

Node* FTP::save(const Command& cmd)
{
    return currentobject() == this ? Menu::save(cmd) : fetchwhole(cmd);
}

Node* FTP::download(const Command& cmd)
{
    return currentobject() == this ? Menu::download(cmd) : fetchwhole(cmd);
}

Node* FTP::fetchwhole(const Command& cmd)
{
    String dir = unmarked(m_path);
    String name(dir.sub(dir.rfind('/') + 1));
    if (name.empty()) {
        // The site's root is named after the site.
        String user, site;
        splituser(m_host, user, site);
        name = site.cuthead(':');
    }
    bool named = !cmd.argument().empty();
    String chosen = offeredname(named ? cmd.argument() : name, true);
    if (!frontend().savedialog(chosen))
        return this;
    TreeSummary summary = fetchtree(*this, chosen);
    showstatus("");
    return showlocation(this, "Directory fetched", summary.text(chosen));
}

bool FTP::fetch()
{
    if (count() > 0)
        return true;
    FTPCxn* cxn = m_cxn.obtain(m_host);
    if (!cxn)
        return false;
    if (m_path.empty() || m_path[m_path.length() - 1] != '/')
        m_path += '/';
    // The site's root opened for a user's own log-in is the user's directory.
    if (m_path == "/" && !hasparent() && !cxn->home().empty())
        m_path = cxn->home();
    showstatus("Receiving menu...");
    if (!cxn->list(m_path))
        return false;
    std::unique_ptr<sockstream> data = cxn->acceptdata();
    if (!data)
        return false;
    bool whole = false;
    int n = readlisting(*data, whole, cxn->machinelisting());
    data.reset();

    if (cancel::pressed()) {
        cxn->abandon();
        return cutshort(n);
    }
    if (!whole) {
        // The server's verdict on a listing cut short is not waited for; a
        // full menu or an overlong line has said why already.
        cxn->abandon();
        return n > 0;
    }
    if (!cxn->okayresp('2'))
        reporterror("Warning: transfer was not entirely successful");
    else if (!errorpending())
        showstatus("");
    debug("Done with FTP::fetch");
    return true;
}

String FTP::entry(const String& line) const
{
    String listed = m_path;
    if (line.startswith(listed.text()))
        return String(line.sub(listed.length()));
    // Some paths come back without their leading slash: under "/pub/", both "/pub/a.txt" and
    // "pub/a.txt" become "a.txt".
    String relative(listed.sub(1));
    if (listed.startswith("/") && !relative.empty() && line.startswith(relative.text()))
        return String(line.sub(relative.length()));
    return line;
}

std::unique_ptr<Node> FTP::itemfor(const String& line, bool machine)
{
    if (machine) {
        std::optional<MlsdEntry> e = readmlsd(line);
        if (!e)
            return nullptr;
        bool directory = e->kind == MlsdEntry::Kind::directory;
        String descriptor =
            e->name + '\t' + m_host + '@' + m_path + e->name + (directory ? "/" : "") + '\t' + m_host + "\t21";
        if (directory)
            return std::make_unique<FTP>(this, descriptor, true);
        auto file = std::make_unique<FTPLeaf>(this, descriptor);
        file->setfacts(e->size, e->modified);
        return file;
    }
    String e = entry(line);
    String name = unmarked(e);
    // Some servers list the directory itself and its parent too.
    if (name.empty() || name == "." || name == "..")
        return nullptr;
    String descriptor = name + '\t' + m_host + '@' + m_path + e + '\t' + m_host + "\t21";
    if (e[e.length() - 1] == '/')
        return std::make_unique<FTP>(this, descriptor, true);
    return std::make_unique<FTPLeaf>(this, descriptor);
}

int FTP::readlisting(sockstream& data, bool& whole, bool machine)
{
    int n = 0;
    String line;
    for (;;) {
        if (cancel::pressed())
            return n;
        if (!data.readline(line)) {
            whole = !data.refusedoverlong();
            return n;
        }
        frontend().busy();
        debug("Read: " + line.str());
        std::unique_ptr<Node> item = itemfor(line, machine);
        if (!item)
            continue;
        item->setnumber(n + 1);
        if (!additem(std::move(item)))
            return n;
        ++n;
    }
}
