#include "gopher/gophermenu.h"

#include <string>
#include <string_view>

#include "engine/cancel.h"
#include "engine/charset.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "engine/factory.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "gopher/gopherinfo.h"
#include "gopher/gopherserver.h"
#include "menus/fetchsteps.h"
#include "net/lineproto.h"
#include "net/sockstream.h"

GopherMenu::GopherMenu(Node* parent, const String& descriptor, bool keepsingle)
    : Menu(parent, descriptor, keepsingle), m_address(ItemAddress::read(descriptor))
{
}

String GopherMenu::descriptor() const
{
    return writedescriptor('1', name(), m_address);
}

Node* GopherMenu::info(const Command& cmd)
{
    // The location is shown when the menu is asked about from elsewhere; while it is the current
    // object the base class answers.
    if (currentobject() == this)
        return Menu::info(cmd);
    return showlocation(this, "Information on a Menu",
                        gopherlocation("This item is a menu of resources or data, and is located at:\n",
                                       name(), m_address));
}

bool GopherMenu::fetch()
{
    String servererror;
    switch (fetchitems(servererror)) {
    case Fetched::items:
        return true;
    case Fetched::empty:
        if (!servererror.empty())
            reportnow("Could not retrieve menu " + servererror);
        else
            reportnow("No items available");
        return false;
    // Not reported again here: a refusal, for one, has had its message in fetchitems already.
    case Fetched::failed:
        break;
    }
    return false;
}

GopherMenu::Fetched GopherMenu::fetchitems(String& servererror)
{
    if (count() > 0)
        return Fetched::items;
    if (m_address.query)
        debug("A query type for a menu was encountered!");
    servererror = String();

    showstatus("Opening connection...");
    frontend().busy();
    debug("Trying to make a stream...");
    debug("Trying to connect to host " + m_address.host.str() + " port " + std::to_string(m_address.port));
    sockstream server(gopherendpoint(m_address));
    debug("Done trying to make a stream");
    if (!opened(server, m_address))
        return Fetched::failed;

    showstatus("Requesting menu...");
    frontend().busy();
    server.sendline(m_address.selector);
    DotReader body(server);
    String line;
    bool have = body.next(line);
    if (have && !line.empty() && line[0] == '-' && !cancel::pressed()) {
        reporterror("Could not retrieve menu " + line);
        return Fetched::failed;
    }

    showstatus("Receiving menu...");
    frontend().busy();
    int numbered = readitems(body, std::move(line), have, servererror);

    // The line cap has been shown already; information lines alone are no menu.
    if (server.refusedoverlong() && numbered == 0) {
        release();
        return Fetched::failed;
    }
    if (cancel::pressed()) {
        if (cutshort(numbered))
            return Fetched::items;
        // Information lines alone are no menu; the next visit fetches again.
        release();
        return Fetched::failed;
    }
    if (!errorpending())
        showstatus("");
    // An error line among nothing but information lines is the server's refusal.
    if (numbered == 0 && !servererror.empty())
        release();
    return count() > 0 ? Fetched::items : Fetched::empty;
}

String GopherMenu::protection() const
{
    return gopherprotection(m_address);
}

int GopherMenu::readitems(DotReader& body, String line, bool have, String& servererror)
{
    std::int32_t numbered = 0;
    bool odd = false;
    Endpoint from = gopherendpoint(m_address);
    while (have && !cancel::pressed()) {
        frontend().busy();
        if (!line.empty()) {
            char type = line[0];
            // The rest of the line is the descriptor, taken off in place.
            line.str().erase(0, 1);
            if (from.tls)
                inherittls(line, from);
            if (std::unique_ptr<Node> made = makeobject(type, line, this)) {
                // Only a menu with bytes beyond ASCII in its names has any to decode.
                odd = odd || !isascii(made->name());
                bool selectable = made->selectable();
                if (selectable)
                    made->setnumber(numbered + 1);
                if (!additem(std::move(made), type, line))
                    break;
                if (selectable)
                    ++numbered;
            } else if (type == '3' && servererror.empty()) {
                servererror = line.cuthead('\t');
            }
        }
        // Taken where it lies in the stream's buffer; the copy keeps its room.
        std::string_view next;
        have = body.next(next);
        if (have)
            line.str().assign(next);
    }
    if (odd)
        shownamesinutf8();
    return numbered;
}
