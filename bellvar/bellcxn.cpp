#include "bellvar/bellcxn.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "accounts/login.h"
#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "net/lineproto.h"
#include "net/sockstream.h"

namespace {

const char* const listrequests[] = {"LIST PUBLIC", "LIST PRIVATE", "LIST NEW", "RCGT NEW", "LIST JOINED"};

std::string decimal(std::int64_t n)
{
    return std::to_string(n);
}

String quoted(const String& text)
{
    return "\"" + text + "\"";
}

// A connection to host and port on which the server greeted us and took
// the logged-in user's name; null otherwise (the debug log says why).
std::unique_ptr<sockstream> openlogged(const String& host, std::uint16_t port)
{
    std::unique_ptr<sockstream> stream(new (std::nothrow) sockstream(host, port));
    if (!stream) {
        debug("CXN: Couldn't connect to host.");
        return nullptr;
    }
    Reply greeting = readreply(*stream, ReplyRule::oneline);
    if (!greeting.whole || firstword(greeting.first) != "200") {
        debug("CXN: Answer number was bad.");
        return nullptr;
    }
    stream->sync();

    stream->sendline("LOGI " + user().loginname);
    Reply reply = readreply(*stream, ReplyRule::oneline);
    String word = firstword(reply.first);
    if (!reply.whole || word[0] != '2') {
        debug("CXN: Login number was bad (" + word.str() + ")");
        return nullptr;
    }
    return stream;
}

}

BellCxn::BellCxn(std::unique_ptr<sockstream> stream, const String& name, const String& host, std::uint16_t port)
    : Cxn(std::move(stream), name), m_host(host), m_port(port)
{
}

bool BellCxn::ready()
{
    if (!abandoned() && !stream().failed())
        return true;
    debug("Connecting afresh to the bellvar server");
    // No topic is selected on the new connection.
    m_selected = 0;
    // The old connection goes first: a server may serve one at a time.
    stream().rdbuf()->close();
    if (opened())
        return true;
    abandon();
    return false;
}

bool BellCxn::opened()
{
    std::unique_ptr<sockstream> fresh = openlogged(m_host, m_port);
    if (!fresh)
        return false;
    reopen(std::move(fresh));
    return true;
}

bool BellCxn::reconnect()
{
    // The objects on this connection stand in the topic selected: it is
    // selected again on the new one.
    std::int32_t topic = m_selected;
    m_selected = 0;
    return opened() && (topic == 0 || selecttopic(topic));
}

bool BellCxn::send(const String& text)
{
    return ready() && stream().sendline(text);
}

bool BellCxn::ask(const String& text, char expected)
{
    return again([&] { return send(text) && okayresp(expected); });
}

bool BellCxn::accepted(String& reply)
{
    return answer(reply) && firstword(reply)[0] == '2';
}

bool BellCxn::answer(String& text)
{
    Reply r = reply(ReplyRule::oneline);
    text = r.first;
    return r.whole;
}

bool BellCxn::selecttopic(std::int32_t number)
{
    debug("Setting topic to " + decimal(number));
    String reply;
    if (!again([&] { return send("TOPC " + decimal(number)) && accepted(reply); })) {
        debug("Error: response was not 2.");
        return false;
    }
    m_selected = number;
    return true;
}

bool BellCxn::selectifneeded(std::int32_t number)
{
    // Connecting afresh forgets the selected topic, so that comes first.
    return ready() && (number == m_selected || selecttopic(number));
}

bool BellCxn::selectbyname(const String& name, String& topicline)
{
    return again([&] {
        topicline = String();
        String reply;
        if (!send("TOPC " + quoted(name)))
            return false;
        bool whole = answer(reply);
        String word = firstword(reply);
        topicline = word.length() < reply.length() ? String(reply.sub(word.length() + 1)) : String();
        return whole && word == "205";
    });
}

bool BellCxn::listtopics(int list)
{
    if (list < 0 || list > 4) {
        debug("Unknown request type " + decimal(list));
        return false;
    }
    return ask(listrequests[list], '2');
}

bool BellCxn::head(std::int32_t first, std::int32_t last)
{
    if (first <= 0)
        first = 1;
    if (last < first)
        last = first;
    String line = "HEAD " + decimal(first) + "-" + decimal(last) + " SUBJECT,AUTHOR";
    debug(line.str());
    return again([&] {
        String reply;
        if (!send(line))
            return false;
        bool whole = answer(reply);
        debug("Response to head command was " + reply.str());
        return whole && firstword(reply) == "240";
    });
}

bool BellCxn::readnote(std::int32_t number)
{
    return again([&] {
        String reply;
        return send("READ " + decimal(number)) && answer(reply) && firstword(reply) == "240";
    });
}

bool BellCxn::getrc()
{
    return ask("RCGT", '2');
}

bool BellCxn::putrc(std::int32_t highest)
{
    debug("Putting RC with a catchup of " + decimal(highest));
    return ask("RCPT " + decimal(std::int64_t{highest} + 1), '2');
}

bool BellCxn::post()
{
    return ask("POST", '2');
}

bool BellCxn::readinfo()
{
    return ask("READ INFO", '2');
}

bool BellCxn::setinfo(const String& description)
{
    return ask("INFO " + quoted(description), '2');
}

std::int32_t BellCxn::make(const String& name)
{
    // Not sent again on a new connection: the topic may have been made
    // before the old one broke.
    String reply;
    if (!send("MAKE " + quoted(name)) || !accepted(reply))
        return 0;
    String rest(reply.sub(firstword(reply).length()));
    while (rest[0] == ' ')
        rest.str().erase(0, 1);
    return bellnumber(firstword(rest));
}

bool BellCxn::sett(const String& setting)
{
    return ask("SETT " + setting, '2');
}

bool BellCxn::listacls()
{
    return ask("LIST ACLS", '2');
}

bool BellCxn::seta(const String& username, bool grant, const String& permission)
{
    debug("Setting topic access");
    String line = "SETA " + sockstream::oneline(username).upper() + (grant ? " +" : " -") + permission;
    debug(line.str());
    return ask(line, '2');
}

bool BellCxn::okay(const String& permission)
{
    return ask("OKAY " + permission, '2');
}

bool BellCxn::sendtext(const String& line)
{
    return DotWriter(stream()).line(line);
}

bool BellCxn::endtext()
{
    return DotWriter(stream()).end();
}

void BellCxn::sendfile(std::istream& in, bool blankatend, bool logeach)
{
    DotWriter out(stream());
    std::string line;
    while (!stream().failed() && std::getline(in, line)) {
        if (logeach)
            debug("Writing " + line + " to info file");
        out.line(line);
    }
    if (blankatend)
        out.line("");
}

bool BellCxn::readtext(String& line)
{
    DotReader text(stream());
    if (text.next(line))
        return true;
    if (text.brokenoff())
        abandon();
    return false;
}

bool BellCxn::readlistline(String& line)
{
    DotReader list(stream());
    if (!list.next(line)) {
        if (list.brokenoff())
            abandon();
        return false;
    }
    debug("Read in " + line.str());
    return !line.empty();
}

void BellCxn::readtextinto(String& text)
{
    DotReader body(stream(), String::linelimit);
    String line;
    while (body.next(line))
        text += line + "\n";
    if (body.brokenoff())
        abandon();
    if (body.end() == DotReader::End::overlimit)
        reportnow(textlimitmessage());
}

String BellCxn::textlimitmessage()
{
    return "The server sent a text longer than " + std::to_string(String::linelimit / (1024 * 1024)) +
           " MB; the rest was not read.";
}

CxnList& bellvarlist()
{
    static CxnList list;
    return list;
}

BellCxn* bellvar_connect(const String& host, std::uint16_t port)
{
    if (!user().loggedin && !account_login())
        return nullptr;
    // Menus share a connection when they reach the same server as the same
    // user; two menus of one name on different servers must not.
    String key = host + ":" + std::to_string(port) + " " + user().loginname;
    if (Cxn* shared = findcxn(key, bellvarlist()))
        return static_cast<BellCxn*>(shared);

    showstatus("Connecting to bellvar server...");
    frontend().busy();
    std::unique_ptr<sockstream> stream = openlogged(host, port);
    if (!stream)
        return nullptr;
    Cxn* linked = bellvarlist().link(std::make_unique<BellCxn>(std::move(stream), key, host, port));
    showstatus("");
    return static_cast<BellCxn*>(linked);
}

BellCxn* sharebellcxn(BellCxn* cxn)
{
    return cxn ? static_cast<BellCxn*>(findcxn(cxn->name(), bellvarlist())) : nullptr;
}

void releasebellcxn(BellCxn* cxn)
{
    releasecxn(cxn, bellvarlist());
}

String firstword(const String& line)
{
    long blank = line.find(' ');
    return blank < 0 ? line : String(line.sub(0, blank));
}

std::int32_t bellnumber(const String& text)
{
    // Read in 64 bits and held at the 32-bit bounds, so a long run of digits
    // can neither wrap nor pass for a small number.
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    const std::string& s = text.str();
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (s[i] - '0'), high + 1);
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, high));
}
