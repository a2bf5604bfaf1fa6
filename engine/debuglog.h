#pragma once

#include <cstdint>
#include <string_view>

// The size at which the debug log starts afresh, keeping the full one as
// the log's name with ".old" after it (one older file, replaced each time).
inline constexpr std::uint64_t debuglogbytes = 8u * 1024 * 1024;

// Opens the debug log named by $DEBUGWIN, else "debug.out", discarding what
// was there. A log that cannot be opened is silently dropped. limit: the
// size of one file (tests choose a small one); a log that is no regular file
// (a terminal, a pipe) has none.
void opendebuglog(std::uint64_t limit = debuglogbytes);
void closedebuglog();

// One line to the debug log, flushed at once so a crash loses nothing. A
// line equal to the one before is counted, not written: the count follows
// when another line comes or the log closes.
void debug(std::string_view line);
