#include "bellvar/bellpost.h"

#include <fstream>

#include <unistd.h>

#include "bellvar/bellcxn.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"

namespace {

void sendheaders(BellCxn& cxn, const String& subject, const String& keywords)
{
    sockstream& out = cxn.stream();
    const User& u = user();
    if (!u.handle.empty())
        out.sendline("Handle: " + u.handle);
    if (!u.email.empty())
        out.sendline("Reply-To: " + u.email);
    out.sendline("Subject: " + subject);
    if (!keywords.empty())
        out.sendline("Keywords: " + keywords);
    // The empty line separates the headers from the note's text.
    out.sendline("");
}

bool post(std::istream& text, String fields, BellCxn& cxn)
{
    String topic = fields.cuthead('\t');
    String subject = fields.cuthead('\t');
    const String& keywords = fields;
    if (!cxn.selectifneeded(bellnumber(topic))) {
        debug("Could not change topics to " + topic.str());
        reporterror("Could not change topics appropraitely");
        return false;
    }
    if (!cxn.post()) {
        reporterror("Cannot post to this topic");
        return false;
    }
    sendheaders(cxn, subject, keywords);
    cxn.sendfile(text, true, false);
    cxn.endtext();
    if (!cxn.okayresp('2')) {
        reporterror("Posting did not succeed");
        return false;
    }
    showstatus("Message posted");
    return true;
}

}

bool postnote(const String& file, const String& fields, BellCxn* cxn, int button)
{
    bool posted = false;
    if (button != 1 || !frontend().confirm("Are you sure you want to post the note?")) {
        reporterror("Posting aborted by user");
        ::unlink(file.text());
    } else {
        std::ifstream text(file.text(), std::ios::binary);
        ::unlink(file.text());
        if (!text)
            reporterror("Could not retrieve local contents");
        else if (cxn)
            posted = post(text, fields, *cxn);
    }
    releasebellcxn(cxn);
    return posted;
}
