#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 (RFC 4648, with padding), as SASL exchanges carry their texts.
std::string base64encode(std::string_view bytes);
// The bytes text encodes; none when it holds anything but the alphabet and
// its padding, or padding in the wrong place.
std::optional<std::string> base64decode(std::string_view text);
