#include "news/newspost.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "mime/headertext.h"
#include "mime/outgoingtext.h"
#include "net/lineproto.h"
#include "news/newsgroup.h"
#include "news/newsnote.h"
#include "news/newsthread.h"
#include "news/nntpcxn.h"
#include "viewers/viewer.h"

namespace {

// A temporary file holding text; empty name when none could be made.
String textfile(const char* text)
{
    String name = tempname();
    if (name.empty())
        return name;
    std::FILE* out = std::fopen(name.text(), "wb");
    if (!out) {
        ::unlink(name.text());
        return String();
    }
    std::fputs(text, out);
    std::fclose(out);
    return name;
}

// The form of a post: subject, keywords and the text in file; leading holds
// the newsgroups and the extra header line. True when the article was posted.
bool runform(const String& title, const String& subject, const String& file, const String& leading, NNTPCxn* cxn)
{
    String subjectvalue = subject;
    String keywords;
    String text = file;
    Form form;
    form.lines = {"Please enter information about your post"};
    form.fields = {{" Subject: ", &subjectvalue}, {"Keywords: ", &keywords}, {"<text>\t Text:", &text}};
    NNTPCxn* held = holdnewscxn(cxn);
    bool posted = false;
    frontend().promptformbody(title, form, leading, [&](const String& last, const String& built, int button) {
        posted = postarticle(last, built, held, button == 1);
    });
    return posted;
}

String identity()
{
    const User& u = user();
    return encodedheader(u.fullname) + " <" + u.email + ">";
}

}

bool postarticle(const String& textfile, const String& result, NNTPCxn* cxn, bool confirmed)
{
    if (!confirmed || !frontend().confirm("Are you sure you want to post the note?")) {
        reporterror("Posting aborted by user");
        ::unlink(textfile.text());
        releasenewscxn(cxn);
        return false;
    }
    String fields = result;
    String groups = fields.cuthead('\t');
    String extra = fields.cuthead('\t');
    String subject = fields.cuthead('\t');
    String keywords = fields;
    // Text that is not ASCII goes as UTF-8 in 8 bits, which news servers carry.
    OutgoingText outgoing(textfile, subject);
    String body = outgoing.ascii() ? String() : outgoing.bodyfile(true);
    struct Remove {
        const String& file;
        ~Remove() { removetemporary(file); }
    } remove{body};
    std::ifstream in(outgoing.ascii() ? textfile.text() : body.text(), std::ios::binary);
    ::unlink(textfile.text());
    if (!in) {
        reporterror("Could not retrieve local contents");
        releasenewscxn(cxn);
        return false;
    }
    showstatus("Posting note...");
    if (!cxn || !cxn->post()) {
        reporterror("Cannot post to this newsserver");
        releasenewscxn(cxn);
        return false;
    }
    frontend().busy();
    sockstream& out = cxn->stream();
    out.sendline("Path: morlo");
    out.sendline("From: " + identity());
    out.sendline("Newsgroups: " + groups);
    out.sendline("Subject: " + outgoing.subject());
    out.sendline("Organization: " + settings().organization);
    out.sendline("Message-ID: <" + uniqueid() + ">");
    out.sendline("Reply-To: " + identity());
    if (!extra.empty())
        out.sendline(extra);
    frontend().busy();
    if (!keywords.empty())
        out.sendline("Keywords: " + encodedheader(keywords));
    for (const String& header : outgoing.mimeheaders(true))
        out.sendline(header);
    out.sendline("");
    DotWriter text(out);
    String line;
    while (!out.failed() && String::readline(in, line)) {
        frontend().busy();
        line.stripcr();
        text.line(line);
    }
    text.end();
    if (out.failed())
        debug("LOST the NNTP stream");
    bool posted = cxn->okayresp('2');
    if (posted)
        showstatus("Message posted");
    else
        reporterror("Posting did not succeed");
    releasenewscxn(cxn);
    return posted;
}

Node* writepost(NewsGroup* group, const Command& cmd)
{
    const User& u = user();
    if (!u.loggedin && u.email.empty()) {
        reporterror("You cannot post to UseNet without logging in");
        return group;
    }
    String file = textfile("\n");
    if (file.empty()) {
        reportnow("Could not open temp file to write");
        return group;
    }
    clearmessages();
    bool posted = runform("Posting to \"" + group->groupname() + "\"", cmd.argument(), file,
                          group->groupname() + "\t", group->cxn());
    // A list on show is listed afresh at once, so the new article is in it.
    if (posted && group->posted())
        return group->current(nocommand());
    group->display();
    return group;
}

Node* postfollowup(NewsNote* note, const Command&)
{
    if (!note->fetch(true))
        return note;
    String file = textfile("");
    if (file.empty()) {
        reportnow("Could not open temp file to write");
        return note;
    }
    if (frontend().confirm("Include text of current note?")) {
        std::ifstream article(note->filename().text(), std::ios::binary);
        std::ofstream quote(file.text(), std::ios::binary | std::ios::trunc);
        String author = note->from();
        long bracket = author.find('<');
        if (bracket >= 0)
            author = author.sub(0, bracket);
        quote << "In note " << note->messageid().str() << ", " << author.str() << " writes: \n";
        String line;
        while (String::readline(article, line) && !line.empty()) {
        }
        while (String::readline(article, line))
            quote << '>' << line.str() << '\n';
        quote << ">\n";
    } else {
        std::ofstream(file.text(), std::ios::binary | std::ios::trunc) << '\n';
    }
    String subject = note->subject();
    if (!subject.startswith("Re:") && !subject.startswith("re:"))
        subject = "Re: " + subject;
    String leading = note->groupname() + "\tReferences: " + note->references() + " " + note->messageid();
    // The article stays on show; its group lists afresh when it is next shown.
    if (runform("Followup to \"" + note->groupname() + "\"", subject, file, leading, note->cxn()))
        if (auto* thread = dynamic_cast<NewsThread*>(note->parent()))
            thread->group()->posted();
    if (currentobject() == note && note->viewer())
        note->viewer()->activate();
    return note;
}
