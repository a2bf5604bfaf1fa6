#pragma once

#include <cstddef>
#include <string_view>

#include "engine/url.h"

// Longer addresses are refused whole: no selector, path or mail field needs more.
constexpr std::size_t maxurllength = 4096;

// Reads an address of any scheme a plugged family opens: the scheme picks
// the family's reader. Nothing read carries a control character into a
// descriptor, a server line or a form, except the line breaks of a mail body.
Url readurl(std::string_view text);
