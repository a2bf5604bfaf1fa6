#pragma once

#include <string_view>

#include "engine/url.h"

// news:group on the configured news server; news://host/group reads as nntp.
Url readnewsurl(std::string_view rest);
// nntp://host[:port]/group.
Url readnntpurl(std::string_view rest);
// nntps://: the same over TLS; the server keeps the scheme, which the news
// connection reads.
Url readnntpsurl(std::string_view rest);
