#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "engine/string.h"
#include "net/sockstream.h"

// A connection for one exchange with a Gopher-style server; the socket closes
// when it goes. A refused or broken connection answers a failed stream.
std::unique_ptr<sockstream> openconnection(const String& host, std::uint16_t port);

// text without any CR or LF, so a selector or an answer cannot end its line
// early or add a line of its own.
inline String oneline(const String& text)
{
    return sockstream::oneline(text);
}

// Writes text as it is, CR LF, and flushes: a Gopher+ request carries its
// answer block inside its one line, so its line breaks must stay.
void sendline(std::ostream& out, const String& text);

// Reads one line without its line feed; false when nothing could be read.
bool readline(std::istream& in, String& line);
