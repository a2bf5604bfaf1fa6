#pragma once

#include <cstdlib>
#include <string>

#include "engine/string.h"

// Ends a harness at once when a target's promise about its result is broken,
// so a wrong answer is found as surely as a crash.
inline void promise(bool kept)
{
    if (!kept)
        std::abort();
}

// Whether part is empty or occurs in whole: what a reduction of a value may give.
inline bool within(const String& part, const String& whole)
{
    return part.empty() || whole.str().find(part.str()) != std::string::npos;
}
