#include "mail/composemail.h"

#include <fstream>
#include <unistd.h>
#include <vector>

#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "mail/smtp.h"
#include "mail/textlines.h"

namespace {

// The text the form starts with; false after reporting when it cannot be written.
bool writetext(const String& file, const String& introduction, const String& includefile, bool skipheader)
{
    std::ofstream out(file.str(), std::ios::binary | std::ios::trunc);
    if (!introduction.empty())
        out << introduction.str() << '\n';
    if (!includefile.empty()) {
        std::ifstream in(includefile.str(), std::ios::binary);
        bool skipping = skipheader;
        eachline(in, [&](const String& line) {
            // With skipheader, lines are dropped up to and including the first empty one, so the
            // quoted text starts at the body: "Subject: x", "", "Hi" leaves just ">Hi".
            if (skipping)
                skipping = !line.empty();
            else
                out << '>' << line.str() << '\n';
            return static_cast<bool>(out);
        });
    }
    // Closing writes out what is still buffered, so a full disk may show only now; the stream has
    // to be tested after this, not before.
    out.close();
    if (!out) {
        reportnow("Could not open temp file to write");
        return false;
    }
    return true;
}

// What the form's OK leads to: the confirmation, then the dialogue with the server.
void sendstep(const String& textfile, const String& result, int button)
{
    // Its destructor deletes the text file on every way out of this function, whether the mail was
    // cancelled, lacked a recipient or was handed to sendsmtp.
    struct Remove {
        const String& file;
        ~Remove() { ::unlink(file.text()); }
    } remove{textfile};

    if (button != 1) {
        reporterror("Sending mail cancelled");
        return;
    }
    if (!frontend().confirm("Send the message?")) {
        reporterror("Mail message cancelled");
        return;
    }
    // The result is TAB-separated. Its first part is dropped, then recipient, subject and copies
    // follow in the order of the form's fields; the text is taken from textfile instead.
    String fields = result;
    fields.cuthead('\t');
    Outgoing mail;
    mail.recipient = fields.cuthead('\t');
    mail.subject = fields.cuthead('\t');
    mail.copies = copyaddresses(fields.cuthead('\t'));
    mail.textfile = textfile;
    mail.date = timestamp();
    if (mail.recipient.empty()) {
        reportnow("No recipient specified");
        return;
    }
    showstatus("Sending message to " + mail.recipient + "...");
    sendsmtp(mail);
}

}

void composemail(const Command& cmd, const String& copies, const String& subject,
                 const String& introduction, const String& includefile, bool skipheader)
{
    const User& u = user();
    if (!u.loggedin && u.email.empty()) {
        reportnow("You cannot send mail from the public client");
        return;
    }
    String textfile = tempname();
    if (textfile.empty()) {
        reportnow("Could not open temp file to write");
        return;
    }
    // The form has not opened yet, so sendstep will not run and the file must be deleted here.
    if (!writetext(textfile, introduction, includefile, skipheader)) {
        ::unlink(textfile.text());
        return;
    }
    clearmessages();

    String recipient = cmd.argument();
    String subjectfield = subject;
    String copiesfield = copies;
    String text = textfile;
    Form form;
    form.lines.push_back("Please enter your mail message");
    form.fields = {{"Recipient: ", &recipient},
                   {"  Subject: ", &subjectfield},
                   {"Copies To: ", &copiesfield},
                   {"<text>     Text:", &text}};
    frontend().promptformbody("Sending Mail", form, String(),
                              [&textfile](const String&, const String& built, int button) {
                                  sendstep(textfile, built, button);
                              });
}

Node* composeandreturn(const Command& cmd, const String& copies, const String& subject,
                       const String& introduction)
{
    composemail(cmd, copies, subject, introduction, String(), false);
    Node* now = currentobject();
    return now ? now->current(nocommand()) : nullptr;
}
