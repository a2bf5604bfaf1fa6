#include "net/copiers.h"

#include <memory>

#include "engine/frontend.h"
#include "net/sockstream.h"

namespace {

// Large enough that a fast server fills it in few receives and writes.
constexpr std::streamsize copyblock = 1024 * 1024;

}

bool copybinary(sockstream& in, std::FILE* out)
{
    std::unique_ptr<char[]> block(new char[copyblock]);
    while (!int_flag) {
        std::streamsize n = in.readblock(block.get(), copyblock);
        if (n <= 0)
            break;
        if (std::fwrite(block.get(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
            return false;
    }
    return true;
}

bool copytext(sockstream& in, String line, bool have, std::FILE* out, bool dotted)
{
    long counted = 0;
    while (have) {
        if (counted % 100 == 0)
            frontend().busy();
        if (dotted && line == ".")
            break;
        std::string_view bytes = line;
        if (dotted && !bytes.empty() && bytes.front() == '.')
            bytes.remove_prefix(1);
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fputc('\n', out) == EOF)
            return false;
        have = in.readline(line);
        ++counted;
    }
    return true;
}
