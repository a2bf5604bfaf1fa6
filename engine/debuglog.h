#pragma once

#include <string_view>

// Opens the debug log named by $DEBUGWIN, else "debug.out", discarding what
// was there. A log that cannot be opened is silently dropped.
void opendebuglog();
void closedebuglog();

// One line to the debug log, flushed at once so a crash loses nothing.
void debug(std::string_view line);
