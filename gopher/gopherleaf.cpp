#include "gopher/gopherleaf.h"

#include <charconv>
#include <memory>
#include <cstdio>
#include <string_view>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "gopher/gopherinfo.h"
#include "gopher/gopherserver.h"
#include "menus/fetchsteps.h"
#include "net/copiers.h"
#include "gopher/gopherquery.h"
#include "engine/localcopy.h"
#include "engine/localfiles.h"
#include "engine/chosenfile.h"
#include "net/sockstream.h"

namespace {

// No first byte was read ahead; an empty plain reply reads the same way and
// is an empty document.
constexpr int nofirst = std::char_traits<char>::eof();

// Sends the request as it was built: the selector and its flags on one line,
// and for a query the answers as lines of their own after it, every stray line
// break already taken out of them.
void sendrequest(sockstream& server, const String& request)
{
    String bytes = request + "\r\n";
    server.write(bytes.text(), bytes.length());
    server.flush();
}

}

GopherLeaf::GopherLeaf(Node* parent, const String& descriptor, char type)
    : LeafFile(parent, descriptor, String(), false), m_address(ItemAddress::read(descriptor)), m_itemtype(type)
{
    setkindannotation(gopherkind(type));
}

String GopherLeaf::descriptor() const
{
    return writedescriptor(m_itemtype, name(), m_address);
}

void GopherLeaf::release()
{
    // A query item asks its questions again on the next view.
    if (m_address.query && !filename().empty()) {
        removetemporary(filename());
        setfilename(String());
    }
    LeafFile::release();
}

Node* GopherLeaf::info(const Command&)
{
    return showlocation(this, "Information on an Item",
                        gopherlocation("This item is " + kindtext(kind()) + " file, at:\n", name(), m_address));
}

String GopherLeaf::savename() const
{
    const String& selector = m_address.selector;
    String last(selector.sub(selector.rfind('/') + 1));
    return last.find(' ') >= 0 ? String() : last;
}

String GopherLeaf::protection() const
{
    return gopherprotection(m_address);
}

// The server's answer to a request, once its header has been read.
struct GopherLeaf::Reply {
    std::unique_ptr<sockstream> server;
    bool binary = false;
    // The plain reply's first byte, read ahead to look for an error.
    int first = nofirst;
    // The size a Gopher+ header told, negative when none.
    long long total = -1;
    // Where a text shown as it came went besides the file: begun, to be ended.
    TextSink* sink = nullptr;
    // Why the transfer ended before the document did; null when it did not.
    const char* cutshort = nullptr;
};

Node* GopherLeaf::current(const Command& cmd)
{
    if (showable() || !kindbinary(kind()))
        return LeafFile::current(cmd);
    save(nocommand());
    if (!hasparent()) {
        release();
        return nullptr;
    }
    return up(nocommand());
}

Node* GopherLeaf::save(const Command& cmd)
{
    if (!filename().empty() || !kindbinary(kind()))
        return LeafFile::save(cmd);
    bool named = !cmd.argument().empty();
    String chosen = offeredname(named ? cmd.argument() : savename(), named);
    if (!frontend().savedialog(chosen))
        return this;
    savestraight(chosen);
    return this;
}

bool GopherLeaf::fetch(bool forviewing)
{
    if (!filename().empty())
        return true;
    Reply reply;
    if (!request(reply))
        return false;
    showstatus("Receiving file...");
    LocalCopy copy;
    if (!copy.out())
        return false;
    bool written = receive(reply, copy.out(), forviewing);
    // An overlong first line was told already; the copy goes unkept.
    if (reply.server->refusedoverlong())
        return false;
    String file = copy.keep(written);
    if (reply.sink)
        reply.sink->end(file);
    if (file.empty())
        return false;
    setfilename(file);
    // A copy cut off by a reset keeps the copier's word in the status line.
    if (!errorpending() && !reply.server->rdbuf()->wasreset())
        showstatus("");
    return true;
}

void GopherLeaf::savestraight(const String& chosen)
{
    // Opened first, so a name that cannot be written costs no connection.
    ChosenFile file(chosen);
    if (!file.out())
        return;
    Reply reply;
    if (!request(reply)) {
        reportnow("Could not fetch file.");
        return;
    }
    showstatus("Receiving file...");
    bool written = receive(reply, file.out(), false);
    if (reply.server->refusedoverlong())
        return;
    if (file.keep(written, reply.cutshort) && !errorpending())
        showstatus("");
}

bool GopherLeaf::request(Reply& reply)
{
    String request = sockstream::oneline(m_address.selector);
    if (m_address.query) {
        if (!process_query(m_address, request))
            return false;
    } else if (m_address.gopherplus) {
        request += "\t+";
    }

    showstatus("Opening connection...");
    reply.server = std::make_unique<sockstream>(gopherendpoint(m_address));
    sockstream& server = *reply.server;
    if (server.fail()) {
        reporterror(connectfailure(m_address));
        return false;
    }
    showstatus("Sending request...");
    reply.binary = kindbinary(kind());
    sendrequest(server, request);

    if (m_address.gopherplus) {
        String header;
        server.readline(header);
        if (server.refusedoverlong())
            return false;
        if (header.empty() || header[0] != '+') {
            if (cancel::pressed()) {
                reporterror("Retrieval aborted by user.");
                return false;
            }
            String reason;
            server.readline(reason);
            reportnow("Could not retrieve item: " + reason);
            return false;
        }
        reply.binary = !header.startswith("+-1");
        // "+" and a byte count: the size the wait window measures against
        // ("+-1" and "+-2" tell none).
        std::string_view size = std::string_view(header.str()).substr(1);
        long long told = -1;
        std::from_chars(size.data(), size.data() + size.size(), told);
        reply.total = told >= 0 ? told : -1;
    } else {
        reply.first = server.rdbuf()->sbumpc();
        if (reply.first == std::char_traits<char>::eof() && cancel::pressed()) {
            reporterror("Retrieval aborted by user.");
            return false;
        }
        if (reply.first == '-') {
            String reason;
            server.readline(reason);
            reporterror("Could not retrieve file " + reason);
            return false;
        }
    }
    return true;
}

bool GopherLeaf::receive(Reply& reply, std::FILE* out, bool forviewing)
{
    sockstream& in = *reply.server;
    int first = reply.first;
    // A binary's count shows in the wait window; a text is shown when it is
    // in, and its status stays as it was.
    Progress progress(reply.total);
    bool written = true;
    if (reply.binary) {
        // Blocks go to the file as they come; a file buffer would only split them.
        std::setvbuf(out, nullptr, _IONBF, 0);
        frontend().busy();
        if (first != nofirst && std::fputc(first, out) == EOF)
            written = false;
        if (written)
            written = copybinary(in, out, &progress);
        debug("Done building output file");
    } else {
        String line;
        bool have = true;
        if (first == nofirst) {
            have = in.readline(line);
        } else if (first != '\n') {
            String rest;
            in.readline(rest);
            // A CR read ahead right before the line feed ends an empty first line.
            if (first != '\r' || !rest.empty())
                line = String(std::string(1, static_cast<char>(first))) + rest;
        }
        if (in.refusedoverlong())
            return false;
        if (kind() == dockind::text && line.length() > 5 && line.startswith("{\\rtf"))
            setkind(dockind::richtext);
        // A plain text to be shown may go to the front end as it comes.
        reply.sink = forviewing && kind() == dockind::text ? frontend().textsink() : nullptr;
        if (reply.sink)
            reply.sink->begin();
        written = copytext(in, std::move(line), have, out, true, nullptr, reply.sink);
    }
    if (cancel::pressed())
        reply.cutshort = "The transfer was cancelled";
    else if (in.rdbuf()->wasreset())
        reply.cutshort = "The server broke the connection off";
    else if (reply.binary && reply.total >= 0 && progress.sofar() != reply.total)
        reply.cutshort = "The server sent a different length than it announced";
    return written;
}
