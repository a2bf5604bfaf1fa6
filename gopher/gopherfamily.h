#pragma once

#include "engine/family.h"

// The Gopher family: documents, menus, the phone book, searches, telnet items
// and information lines; the go, inbox and gopher commands; the help menu.
const Family& gopherfamily();
