#include "bellvar/belladmin.h"

#include <fstream>
#include <memory>

#include <unistd.h>

#include "bellvar/bellcxn.h"
#include "bellvar/bellpermission.h"
#include "bellvar/belltopic.h"
#include "engine/cancel.h"
#include "engine/frontend.h"
#include "engine/infoline.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "menus/fetchsteps.h"
#include "net/lineproto.h"

// One of the topic's two flags and everything its switch says; each pair is
// indexed by whether the flag is set before the switch.
struct FlagSwitch {
    bool (BellTopic::*get)() const;
    void (BellTopic::*set)(bool);
    const char* question[2];
    const char* aborted;
    const char* setting[2];
    const char* refusal[2];
    const char* title;
    const char* result[2];
};

namespace {

constexpr FlagSwitch moderationswitch{
    &BellTopic::moderated,
    &BellTopic::setmoderated,
    {"Topic is currently not moderated.  Moderate it?", "Topic is currently moderated. Remove moderation?"},
    "Change moderation aborted",
    {"MODERATED", "UNMODERATED"},
    {"Could not set topic to moderated", "Could not remove topic moderation"},
    "Modify Info Successful",
    {"Topic is now moderated.  Some menus may show the old moderation values until the next time you log in.",
     "Topic is now unmoderated.  Some menus may show the old moderation values until the next time you log in."},
};

constexpr FlagSwitch visibilityswitch{
    &BellTopic::isprivate,
    &BellTopic::setprivate,
    {"Topic is currently public. Make it private?", "Topic is currently private. Make it public?"},
    "Change status aborted",
    {"PRIVATE", "PUBLIC"},
    {"Could not make topic private", "Could not make topic public"},
    "Modify Status Successful",
    {"Topic is now private.  Some menus may show the old status until the next time you log in.",
     "Topic is now public.  Some menus may show the old status until the next time you log in."},
};

}

BellAdmin::BellAdmin(Node* parent, BellTopic* topic, const String& title, int task)
    : Menu(parent, "Administration", true), m_topic(topic), m_task(task)
{
    setname(title);
}

Node* BellAdmin::back()
{
    return hasparent() ? parent()->current(nocommand()) : nullptr;
}

void BellAdmin::addrow(std::unique_ptr<Node> row)
{
    int numbered = 0;
    for (int i = 0; i < count(); ++i)
        if (item(i)->number() != 0)
            ++numbered;
    row->setnumber(numbered + 1);
    additem(std::move(row));
}

void BellAdmin::addaction(const char* title, int task)
{
    addrow(std::make_unique<BellAdmin>(this, m_topic, title, task));
}

bool BellAdmin::fetch()
{
    if (count() > 0)
        return true;
    switch (m_task) {
    case top:
        addaction("Change Topic Name", rename);
        addaction("Change Topic Information", information);
        addaction("Change Topic Parameters", parameters);
        addaction("Change Topic Privileges", privileges);
        return true;
    case privileges: {
        addaction("List All Privileges", listing);
        auto permissions = std::make_unique<BellPermission>(this, m_topic, String(), 0, 0);
        permissions->setname("Modify Permissions");
        addrow(std::move(permissions));
        return true;
    }
    case parameters:
        additem(std::make_unique<InfoLine>(this, m_topic->moderated() ? "Topic is currently moderated"
                                                                      : "Topic is currently not moderated"));
        additem(std::make_unique<InfoLine>(this, m_topic->isprivate() ? "Topic is currently private"
                                                                      : "Topic is currently public"));
        additem(std::make_unique<InfoLine>(this, ""));
        addaction("Change Topic Moderated Status", moderation);
        addaction("Change Topic Public/Private", visibility);
        return true;
    default:
        reporterror("Unknown administration type");
        return false;
    }
}

Node* BellAdmin::current(const Command& cmd)
{
    Node::release();
    BellCxn* cxn = m_topic->cxn();
    if (!cxn || !cxn->selectifneeded(m_topic->topicnumber())) {
        reporterror("Could not change topics!");
        return back();
    }
    switch (m_task) {
    case information: return changeinformation();
    case rename: return renametopic();
    case moderation: return switchflag(moderationswitch);
    case visibility: return switchflag(visibilityswitch);
    case listing: return listprivileges();
    default: return Menu::current(cmd);
    }
}

// Each action below ends in a call that may delete this object (the way
// back, or the adopt of its result), so nothing of it is touched afterwards.

Node* BellAdmin::renametopic()
{
    String newname;
    if (!frontend().askline("Enter new name: ", newname))
        return back();
    if (newname.empty()) {
        reporterror("You must specify a topic name");
        return back();
    }
    if (!m_topic->cxn()->sett("NAME \"" + newname + "\"")) {
        reporterror("Could not change topic name");
        return back();
    }
    String text = "Rename successful.\n\nThe topic \"" + m_topic->topicname() + "\" has been renamed to \"" +
                  newname + "\".  Some menus may show the old name until the next time you log in.";
    m_topic->settopicname(newname);
    return showlocation(parent(), "Rename Successful", text);
}

Node* BellAdmin::changeinformation()
{
    BellCxn& cxn = *m_topic->cxn();
    String file = tempname();
    std::ofstream out;
    if (!file.empty())
        out.open(file.text(), std::ios::binary);
    if (!out) {
        reportnow("Could not open up local working file!");
        return back();
    }
    if (!cxn.readinfo()) {
        reportnow("Could not retrieve current topic information");
        out.close();
        ::unlink(file.text());
        return back();
    }
    String line;
    while (cxn.readtext(line))
        out << line.str() << '\n';
    out.close();

    const String& topicname = m_topic->topicname();
    String description = m_topic->description();
    String text = file;
    Form form;
    form.lines = {"Please enter new information", "on topic \"" + topicname + "\""};
    form.fields = {{"Description: ", &description}, {"<text>Information: ", &text}};
    if (frontend().promptform("Change Information on \"" + topicname + "\"", form) != 1 ||
        !frontend().confirm("Change the topic information?")) {
        reporterror("Change information aborted by user");
        ::unlink(file.text());
        return back();
    }
    showstatus("Updating information...");
    std::ifstream in(file.text(), std::ios::binary);
    if (!in) {
        reporterror("Could not open local info file");
        ::unlink(file.text());
        return back();
    }
    if (!cxn.setinfo(description)) {
        reporterror("Could not set information on new topic");
        ::unlink(file.text());
        return back();
    }
    cxn.sendfile(in, true, true);
    in.close();
    ::unlink(file.text());
    cxn.endtext();
    if (!cxn.okayresp('2')) {
        reporterror("Could not update topic information");
        return back();
    }
    return showlocation(parent(), "Modify Info Successful",
                        "Topic information modification successful.\n\nThe topic \"" + topicname +
                            "\" has had its information modified. Some menus may show the old information "
                            "until the next time you log in.");
}

Node* BellAdmin::switchflag(const FlagSwitch& flag)
{
    int on = (m_topic->*flag.get)() ? 1 : 0;
    if (!frontend().confirm(flag.question[on])) {
        reportnow(flag.aborted);
        return back();
    }
    if (!m_topic->cxn()->sett(flag.setting[on])) {
        reporterror(flag.refusal[on]);
        return back();
    }
    (m_topic->*flag.set)(!on);
    return showlocation(parent(), flag.title, flag.result[on]);
}

Node* BellAdmin::listprivileges()
{
    BellCxn& cxn = *m_topic->cxn();
    if (!cxn.listacls()) {
        reporterror("Could not list privileges");
        return back();
    }
    showstatus("Downloading privilege listing...");
    String text = "Privileges for this topic: \n";
    // Each user's group of permissions is a text of its own; an empty one
    // ends the listing.
    bool ended = false;
    bool full = false;
    String line;
    while (!full) {
        DotReader group(cxn.stream());
        if (!group.next(line)) {
            ended = group.ended();
            break;
        }
        line = line.lower();
        if (line.startswith("default:"))
            text += "\n   " + line + "  ";
        else
            text += "\n   User " + String(line.sub(6)) + ":  ";
        bool first = true;
        while (group.next(line)) {
            if (static_cast<std::size_t>(text.length()) > String::linelimit) {
                reportnow(BellCxn::textlimitmessage());
                full = true;
                break;
            }
            line = line.lower();
            String word = line.cuthead(' ');
            if (!first)
                text += ", ";
            first = false;
            if (line == "off")
                text += "NO ";
            text += word;
        }
        if (!group.ended())
            break;
    }
    if (!ended)
        cxn.abandon();
    showstatus("");
    return showlocation(parent(), "Privileges Listing", text);
}
