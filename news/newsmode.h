#pragma once

#include <cstdint>

// What a newsgroup listing shows, as bits: the flag tokens of a "usenet:"
// selector set them.
namespace newsmode {
constexpr std::int16_t joined = 1;
constexpr std::int16_t unread = 2;
constexpr std::int16_t fresh = 4;
constexpr std::int16_t branches = 8;
}
