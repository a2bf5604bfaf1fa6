#include "gopher/gopherleaf.h"

#include <charconv>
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

bool GopherLeaf::fetch(bool forviewing)
{
    if (!filename().empty())
        return true;

    String request = sockstream::oneline(m_address.selector);
    if (m_address.query) {
        if (!process_query(m_address, request))
            return false;
    } else if (m_address.gopherplus) {
        request += "\t+";
    }

    showstatus("Opening connection...");
    sockstream server(gopherendpoint(m_address));
    if (server.fail()) {
        reporterror(connectfailure(m_address));
        return false;
    }
    showstatus("Sending request...");
    bool binary = kindbinary(kind());
    sendrequest(server, request);

    int first = nofirst;
    long long total = -1;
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
        binary = !header.startswith("+-1");
        // "+" and a byte count: the size the wait window measures against
        // ("+-1" and "+-2" tell none).
        std::string_view size = std::string_view(header.str()).substr(1);
        long long told = -1;
        std::from_chars(size.data(), size.data() + size.size(), told);
        total = told >= 0 ? told : -1;
    } else {
        first = server.rdbuf()->sbumpc();
        if (first == std::char_traits<char>::eof() && cancel::pressed()) {
            reporterror("Retrieval aborted by user.");
            return false;
        }
        if (first == '-') {
            String reason;
            server.readline(reason);
            reporterror("Could not retrieve file " + reason);
            return false;
        }
    }
    if (!store(server, binary, first, total, forviewing))
        return false;
    // A copy cut off by a reset keeps the copier's word in the status line.
    if (!errorpending() && !server.rdbuf()->wasreset())
        showstatus("");
    return true;
}

bool GopherLeaf::store(sockstream& in, bool binary, int first, long long total, bool forviewing)
{
    showstatus("Receiving file...");
    LocalCopy copy;
    std::FILE* out = copy.out();
    if (!out)
        return false;

    // A binary's count shows in the wait window; a text is shown when it is
    // in, and its status stays as it was.
    Progress progress(total);
    bool written = true;
    TextSink* sink = nullptr;
    if (binary) {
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
        sink = forviewing && kind() == dockind::text ? frontend().textsink() : nullptr;
        if (sink)
            sink->begin();
        written = copytext(in, std::move(line), have, out, true, nullptr, sink);
    }
    String file = copy.keep(written);
    if (sink)
        sink->end(file);
    if (file.empty())
        return false;
    setfilename(file);
    return true;
}
