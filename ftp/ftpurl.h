#pragma once

#include <string_view>

#include "engine/url.h"

// ftp://host[:port]/path: anonymous; a path ending in "/" is a directory.
Url readftpurl(std::string_view rest);
