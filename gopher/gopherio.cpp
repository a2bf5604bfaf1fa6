/*
 * Opens a connection and sends or reads single lines over a stream.
 */
#include "gopher/gopherio.h"

#include <istream>

std::unique_ptr<sockstream> openconnection(const String& host, std::uint16_t port)
{
    return std::make_unique<sockstream>(host, port);
}

void sendline(std::ostream& out, const String& text)
{
    out.write(text.str().data(), static_cast<std::streamsize>(text.str().size()));
    out.write("\r\n", 2);
    // Unflushed, the request could sit in the buffer while the caller waits for its reply.
    out.flush();
}

bool readline(std::istream& in, String& line)
{
    return String::readline(in, line);
}
