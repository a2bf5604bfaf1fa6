#pragma once

#include "engine/family.h"

// The news family: newsgroup lists, groups, threads and articles; the
// newsgroup command.
const Family& newsfamily();
