#include "gopher/gopherurl.h"

#include <memory>
#include <string>

#include "engine/factory.h"
#include "engine/messages.h"
#include "gopher/gophersearch.h"
#include "menus/location.h"

namespace {

// The last named step of a selector, for a window's title.
String laststep(const String& path)
{
    std::string_view p = path;
    while (!p.empty() && p.back() == '/')
        p.remove_suffix(1);
    return String(p.substr(p.rfind('/') + 1));
}

Node* opengopher(const Url& url)
{
    std::unique_ptr<Node> object;
    if (url.words.empty()) {
        object = makeobject(Command(op::none, url.descriptor), nullptr);
    } else {
        auto search = std::make_unique<GopherSearch>(nullptr, String(url.descriptor.sub(1)), true);
        search->setwords(url.words);
        object = std::move(search);
    }
    if (!object) {
        reportnow(unopenedtype(url.descriptor[0]));
        return nullptr;
    }
    return location::openlink(std::move(object), true);
}

}

String unopenedtype(char type)
{
    return "WinMorlo cannot open Gopher items of type " + String(std::string(1, type)) + ".";
}

namespace {

Url readgopherplace(std::string_view rest, bool tls)
{
    urlparts::Place a = urlparts::place(rest, tls ? "gophers" : "gopher", 70);
    String decoded;
    if (!a.error.empty() || !urlparts::decode(a.path.substr(a.path.empty() ? 0 : 1), "\t", decoded, a.error))
        return urlparts::failure(a.error);
    char type = decoded.empty() ? '1' : decoded[0];
    if (type == '\t' || type == ' ')
        return urlparts::failure("The address names no type of Gopher item after the host.");
    // Lines a menu shows but nobody opens: telnet sessions the program does
    // not start, and information lines.
    if (std::string_view("8Ti").find(type) != std::string_view::npos)
        return urlparts::failure(unopenedtype(type));
    String fields(decoded.empty() ? String() : String(decoded.sub(1)));
    String selector = fields.cuthead('\t');
    String words = fields.cuthead('\t');
    if (fields.find('\t') >= 0)
        return urlparts::failure("The address holds more than two tabs (%09): one before a search's words, one "
                                 "before a Gopher+ request.");
    if (!words.empty() && type != '7')
        return urlparts::failure("Only a search (type 7) is sent words; this address is of type " +
                                 String(std::string(1, type)) + ".");
    String title = laststep(selector);
    if (title.empty())
        title = "Gopher -- " + a.host;
    Url url;
    url.open = opengopher;
    url.descriptor = type + title + '\t' + selector + '\t' + (tls ? "gophers://" : "") + a.host + '\t' +
                     std::to_string(a.port);
    if (!fields.empty())
        url.descriptor += '\t' + fields;
    url.words = words;
    return url;
}

}

Url readgopherurl(std::string_view rest)
{
    return readgopherplace(rest, false);
}

Url readgophersurl(std::string_view rest)
{
    return readgopherplace(rest, true);
}
