#pragma once

#include <vector>

#include "engine/string.h"

// Tells the user, in one message, which lines of a file were skipped.
void reportskipped(const std::vector<String>& skipped);
