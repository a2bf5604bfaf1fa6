#pragma once

#include "engine/family.h"

// The bookmark list and the history: the commands that open and fill them,
// and the factory row that opens the list from a menu line whose selector is
// "bookmarks:" (a folder's: "bookmarks:" and its name).
const Family& marksfamily();
