#pragma once

#include <string_view>

#include "engine/string.h"

// A header value as it is shown: RFC 2047 encoded words decoded, undeclared
// 8-bit text taken as UTF-8 or else Windows-1252, and control characters
// (a line break an encoded word smuggled in, a NUL) turned into blanks, so a
// shown value is always one line and can go back into a header. A value
// with neither "=?" nor a byte above 127 costs only a look at its bytes: a
// folder lists a hundred thousand of them.
String decodedheader(std::string_view raw);
// Whether raw needs no decoding: neither "=?" nor a byte above 127.
bool plainheader(std::string_view raw);
// The same in place: a plain value costs a look at its bytes and no copy.
void decodeheader(String& value);

// The value in a form fit for a header line: ASCII as it is, anything else
// as RFC 2047 words in UTF-8.
String encodedheader(const String& text);
