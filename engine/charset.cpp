#include "engine/charset.h"

#include <algorithm>
#include <fstream>
#include <iconv.h>
#include <memory>

namespace {


std::string fromlatin1(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes)
        appendutf8(out, static_cast<unsigned char>(c));
    return out;
}

// The system's converter knows CP437; should it be missing, Latin-1 still shows every byte.
std::string fromcp437(std::string_view bytes)
{
    iconv_t cd = ::iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return fromlatin1(bytes);
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inleft = bytes.size();
    char* to = out.data();
    std::size_t toleft = out.size();
    std::size_t rc = ::iconv(cd, &in, &inleft, &to, &toleft);
    ::iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        return fromlatin1(bytes);
    out.resize(out.size() - toleft);
    return out;
}

}

namespace {

constexpr std::size_t cut = static_cast<std::size_t>(-1);

// The length of the valid UTF-8 sequence at p (n bytes left): 0 when the
// bytes there are none, cut when the text ends inside one.
std::size_t sequence(const unsigned char* p, std::size_t n)
{
    unsigned b = p[0];
    if (b < 0x80)
        return 1;
    std::size_t len = 0;
    unsigned low = 0x80, high = 0xbf;
    if (b >= 0xc2 && b <= 0xdf) {
        len = 2;
    } else if (b >= 0xe0 && b <= 0xef) {
        len = 3;
        // No overlong forms and no surrogates.
        low = b == 0xe0 ? 0xa0 : 0x80;
        high = b == 0xed ? 0x9f : 0xbf;
    } else if (b >= 0xf0 && b <= 0xf4) {
        len = 4;
        low = b == 0xf0 ? 0x90 : 0x80;
        high = b == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        if (k >= n)
            return cut;
        unsigned c = p[k];
        if (c < (k == 1 ? low : 0x80u) || c > (k == 1 ? high : 0xbfu))
            return 0;
    }
    return len;
}

}

bool isascii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool validutf8(std::string_view bytes, std::size_t* tail)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (tail)
        *tail = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = sequence(p + i, bytes.size() - i);
        if (len == cut && tail) {
            *tail = bytes.size() - i;
            return true;
        }
        if (len == 0 || len == cut)
            return false;
        i += len;
    }
    return true;
}

Charset guesscharset(std::string_view bytes)
{
    // UTF-8 with a few stray bytes is still UTF-8. Latin-1 and CP437 text
    // forms a valid sequence only now and then (CP437's box lines do, as
    // pairs), so the sequences must outnumber the strays well.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t sequences = 0, strays = 0, high = 0, pc = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = sequence(p + i, bytes.size() - i);
        if (len > 1 && len != cut) {
            ++sequences;
            i += len;
        } else {
            strays += p[i] >= 0x80 ? 1 : 0;
            ++i;
        }
    }
    if (strays == 0 || sequences > 2 * strays)
        return Charset::utf8;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            continue;
        ++high;
        if (b < 0xa0 || (b >= 0xb0 && b <= 0xdf))
            ++pc;
    }
    return pc * 3 >= high * 2 ? Charset::cp437 : Charset::latin1;
}

std::string displaytext(std::string bytes)
{
    Charset charset = guesscharset(bytes);
    return decodetext(std::move(bytes), charset);
}

std::string decodetext(std::string bytes, Charset charset)
{
    switch (charset) {
    case Charset::utf8:
        return bytes;
    case Charset::cp437:
        return fromcp437(bytes);
    case Charset::latin1:
        break;
    }
    return fromlatin1(bytes);
}

Charset filecharset(const std::string& path)
{
    constexpr std::size_t sample = 1 << 20;
    std::string bytes(sample, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(sample));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // A character cut by the end of the sample is no fault of the text.
    std::size_t tail = 0;
    if (validutf8(bytes, in ? &tail : nullptr))
        return Charset::utf8;
    return guesscharset(bytes);
}

void appendutf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}
