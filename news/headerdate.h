#pragma once

#include <cstdint>
#include <string_view>

#include "engine/string.h"

// The moment a Date header names, in seconds since the start of 1970 UTC:
// "Mon, 6 Sep 1993 08:00:00 -0400" as news and mail write it, the weekday
// and the seconds optional, a two-digit year read as RFC 5322 reads it, the
// zone an offset or one of the old names (unknown names count as UTC).
// 0 when the text is no such date, or names a moment before 1970.
std::int64_t headerdate(std::string_view text);

// seconds (as headerdate answers) in local time, "1993-09-06 14:00": short,
// and in the order of time when sorted as text.
String shortdate(std::int64_t seconds);
