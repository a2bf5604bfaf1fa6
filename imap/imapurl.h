#pragma once

#include <string_view>

#include "engine/url.h"

// imap://USER@HOST[:PORT]/[FOLDER] and imaps://...: a server's folder list,
// or one folder. The user name is part of the address: a mail server is
// always logged in to, under the name the address gives.
Url readimapurl(std::string_view rest);
Url readimapsurl(std::string_view rest);
