#pragma once

#include <string>
#include <string_view>

// isascii, and the UTF-8 check isutf8 makes.
#include "engine/charset.h"

// Text of a message part in UTF-8. A declared character set that the system
// converts from is used; an undeclared or unknown one, or bytes that do not
// fit the one declared, are taken as UTF-8 when they are valid UTF-8 and as
// Windows-1252 (a superset of Latin-1) otherwise. Never fails: every byte
// becomes a character. Text that is UTF-8 already is handed back as it came.
std::string toutf8(std::string bytes, std::string_view charset);

// Whether the bytes are valid UTF-8 (plain ASCII is).
bool isutf8(std::string_view bytes);
