#include "bellvar/bellmenu.h"

#include <fstream>
#include <string>

#include <unistd.h>

#include "bellvar/bellcxn.h"
#include "bellvar/belltopic.h"
#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/descriptor.h"
#include "engine/engine.h"
#include "engine/frontend.h"
#include "engine/localfiles.h"
#include "engine/messages.h"
#include "menus/fetchsteps.h"

namespace {

struct Prefix {
    const char* head;
    int list;
};

constexpr Prefix prefixes[] = {
    {"[join", BellMenu::joinedtopics}, {"[todo", BellMenu::unreadtopics}, {"[new", BellMenu::newtopics},
    {"[pub", BellMenu::publictopics},  {"[priv", BellMenu::privatetopics},
};

const char* const listwords[] = {"public", "private", "new", "unread", "joined"};

const char bellvardescription[] =
    "\n   Bellvar is a distributed message server with high security.  Users can create their own topics "
    "and restrict access on a fine-grained level.  Bellvar is similar to UseNet, but has a smaller audience.";

}

BellMenu::BellMenu(Node* parent, const String& descriptor) : Menu(parent, descriptor, true)
{
    debug("DEBUG: The work_str is " + descriptor.str());
    ItemAddress address = ItemAddress::read(descriptor);
    m_filter = address.selector;
    m_host = address.host;
    m_port = address.port;
    m_fields = descriptor;
    m_fields.cuthead('\t');
    if (m_filter.empty())
        m_filter = "*";
    debug("Filter is: " + m_filter.str());
    while (m_filter.startswith("[")) {
        String head = m_filter.cuthead(']');
        debug("After first strip; work_str is " + head.str());
        for (const Prefix& p : prefixes)
            if (head == p.head)
                m_topiclist = p.list;
        if (m_filter.empty())
            m_filter = "*";
    }
}

String BellMenu::descriptor() const
{
    return "C" + name() + "\t" + m_fields;
}

BellMenu::~BellMenu()
{
    releasebellcxn(m_cxn);
}

BellCxn* BellMenu::connection()
{
    if (!m_cxn)
        m_cxn = bellvar_connect(m_host, m_port);
    if (!m_cxn)
        reporterror("Could not connect to Bellvar server.");
    return m_cxn;
}

bool BellMenu::fetch()
{
    if (count() > 0)
        return true;
    debug("Inside BellMenu::fetch()");
    BellCxn* cxn = connection();
    if (!cxn)
        return false;
    if (m_filter.str().back() != '*') {
        String line;
        if (!cxn->selectbyname(m_filter, line)) {
            reporterror("Invalid topic");
            debug("Could not select topic: " + line.str());
            return false;
        }
        auto topic = std::make_unique<BellTopic>(this, line, cxn, m_topiclist, false);
        topic->setnumber(1);
        additem(std::move(topic));
        return true;
    }
    if (!cxn->listtopics(m_topiclist)) {
        reporterror("Could not get a list of appropriate topics");
        return false;
    }
    String line;
    while (cxn->readlistline(line)) {
        frontend().busy();
        auto topic = std::make_unique<BellTopic>(this, line, cxn, m_topiclist, m_topiclist == unreadtopics);
        topic->setnumber(count() + 1);
        if (!additem(std::move(topic))) {
            cxn->abandon();
            break;
        }
    }
    debug("Done building list, dude.");
    if (cancel::pressed())
        return cutshort(count());
    // A line refused for its length has said why the list ends.
    if (count() > 0 || cxn->stream().refusedoverlong())
        return count() > 0;
    reportnow(m_topiclist == unreadtopics ? "No unread topics" : "No topics available");
    return false;
}

Node* BellMenu::next(const Command& cmd)
{
    if (m_topiclist != unreadtopics)
        return Menu::next(cmd);
    for (int i = currentrow() + 1; i < count(); ++i) {
        auto* topic = static_cast<BellTopic*>(item(i));
        if (topic->selectable() && topic->unread() > 0) {
            setcurrentrow(i);
            return choose(nocommand());
        }
    }
    reportnow("No more unread topics.");
    return currentobject() == this ? this : current(nocommand());
}

Node* BellMenu::info(const Command& cmd)
{
    if (currentobject() == this)
        return Menu::info(cmd);
    if (fetch() && count() == 1)
        return item(0)->info(cmd);
    int list = m_topiclist >= 0 && m_topiclist <= 4 ? m_topiclist : unreadtopics;
    String text = String(bellvardescription) + "\n\nThis is a menu of " + listwords[list] +
                  " Bellvar topics on the machine " + m_host + "(" + std::to_string(m_port) + ").";
    return showlocation(this, "Info on Bellvar Group ", text);
}

void BellMenu::rowchanged()
{
    if (!errorpending()) {
        auto* topic = static_cast<BellTopic*>(currentitem());
        showstatus(topic ? topic->description() : String());
    }
    Menu::rowchanged();
}

Node* BellMenu::create(const Command& cmd)
{
    BellCxn* cxn = connection();
    if (!cxn)
        return this;
    if (!cxn->okay("MAKE")) {
        reporterror("You do not have permission to create topics");
        return this;
    }
    String file = tempname();
    String topicname = cmd.argument();
    String description;
    String text = file;
    Form form;
    form.lines = {"Please enter information about your new topic"};
    form.fields = {{" Topic Name: ", &topicname}, {"Description: ", &description}, {"<text>Information:", &text}};
    clearmessages();
    int button = frontend().promptform("Topic Creation From \"" + name() + "\"", form);
    if (button != 1 || topicname.empty() || !frontend().confirm("Create the new topic?")) {
        reporterror("Topic creation aborted");
        ::unlink(file.text());
        if (currentobject() == this)
            display();
        return this;
    }
    maketopic(topicname, description, file);
    ::unlink(file.text());
    return this;
}

void BellMenu::maketopic(const String& topicname, const String& description, const String& file)
{
    std::ifstream info(file.text(), std::ios::binary);
    if (!info) {
        reporterror("Could not get topic information");
        return;
    }
    showstatus("Creating new topic...");
    frontend().busy();
    std::int32_t number = m_cxn->make(topicname);
    if (number == 0) {
        reporterror("Cannot create new topic");
        return;
    }
    if (count() > 0) {
        String line = std::to_string(number) + " \"" + topicname + "\" \"" + description + "\" 0 0";
        auto topic = std::make_unique<BellTopic>(this, line, m_cxn, publictopics, false);
        topic->setnumber(count() + 1);
        additem(std::move(topic));
        setcurrentrow(count() - 1);
        display();
    }
    if (!m_cxn->selectifneeded(number)) {
        reporterror("Topic created, but couldn't get to it; no info set");
        return;
    }
    showstatus("Setting information of new topic...");
    if (!m_cxn->setinfo(description)) {
        reporterror("Could not set information on new topic");
        return;
    }
    m_cxn->sendfile(info, false, false);
    m_cxn->endtext();
    if (m_cxn->okayresp('2'))
        showstatus("Topic created");
    else
        reporterror("Could not set information on new topic");
}
