#include "mime/headertext.h"

#include <gmime/gmime.h>
#include <vector>

#include "mime/charset.h"
#include "mime/gmimesetup.h"

namespace {

bool control(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

// Controls as blanks; a tab, which headers carry as a blank, stays.
void blankcontrols(std::string& text)
{
    for (char& c : text)
        if (control(static_cast<unsigned char>(c)) && c != '\t')
            c = ' ';
}

// Where raw may be decoded in separate pieces: after a base64 word that
// ends in padding and is followed, past blanks, by another word. GMime
// joins the payloads of neighbouring words before decoding them, and
// padding inside the joined text would end it there.
std::vector<std::string_view> decodepieces(std::string_view raw)
{
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    std::size_t at = 0;
    while ((at = raw.find("=?", at)) != std::string_view::npos) {
        std::size_t charsetend = raw.find('?', at + 2);
        std::size_t encodingend = charsetend == std::string_view::npos ? charsetend : raw.find('?', charsetend + 1);
        std::size_t close = encodingend == std::string_view::npos ? encodingend : raw.find("?=", encodingend + 1);
        if (close == std::string_view::npos)
            break;
        std::size_t end = close + 2;
        bool base64 = encodingend == charsetend + 2 && (raw[charsetend + 1] | 0x20) == 'b';
        bool padded = close > encodingend + 1 && raw[close - 1] == '=';
        std::size_t next = raw.find_first_not_of(" \t", end);
        if (base64 && padded && next != std::string_view::npos && raw.compare(next, 2, "=?") == 0) {
            pieces.push_back(raw.substr(from, end - from));
            from = next;
        }
        at = end;
    }
    pieces.push_back(raw.substr(from));
    return pieces;
}

}

bool plainheader(std::string_view raw)
{
    return raw.find("=?") == std::string_view::npos && isascii(raw);
}

void decodeheader(String& value)
{
    if (plainheader(value))
        blankcontrols(value.str());
    else
        value = decodedheader(value);
}

String decodedheader(std::string_view raw)
{
    std::string out;
    if (plainheader(raw)) {
        out.assign(raw);
    } else {
        // GMime reads up to a NUL; what a NUL hides is lost, as in any reader.
        for (std::string_view piece : decodepieces(raw.substr(0, raw.find('\0')))) {
            std::string text(piece);
            char* decoded = g_mime_utils_header_decode_text(mimeoptions(), text.c_str());
            out += decoded ? decoded : text;
            g_free(decoded);
        }
        if (!isutf8(out))
            out = toutf8(std::move(out), "");
    }
    blankcontrols(out);
    return String(std::move(out));
}

String encodedheader(const String& text)
{
    if (isascii(text))
        return text;
    mimeoptions();
    char* encoded = g_mime_utils_header_encode_text(nullptr, text.text(), "UTF-8");
    String out(encoded ? encoded : text.text());
    g_free(encoded);
    return out;
}
