#include "mime/columns.h"

#include <utility>

namespace {

bool continuation(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

// The bytes of the character at pos.
std::size_t characterlength(std::string_view text, std::size_t pos)
{
    unsigned char lead = static_cast<unsigned char>(text[pos]);
    std::size_t want = lead >= 0xf0 && lead < 0xf8 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 1;
    if (lead >= 0xf8)
        want = 1;
    std::size_t n = 1;
    while (n < want && pos + n < text.size() && continuation(static_cast<unsigned char>(text[pos + n])))
        ++n;
    return n == want ? n : 1;
}

// The bytes of the first width characters of text, and how many there are.
std::pair<std::size_t, std::size_t> prefix(std::string_view text, std::size_t width)
{
    std::size_t pos = 0;
    std::size_t characters = 0;
    while (pos < text.size() && characters < width) {
        pos += characterlength(text, pos);
        ++characters;
    }
    return {pos, characters};
}

}

void appendcolumns(std::string& out, std::string_view text, std::size_t width)
{
    auto [bytes, characters] = prefix(text, width);
    out.append(text.substr(0, bytes));
    out.append(width - characters, ' ');
}

std::size_t columnsbytes(std::string_view text, std::size_t width)
{
    auto [bytes, characters] = prefix(text, width);
    return bytes + width - characters;
}
