#pragma once

#include <cstdint>

#include "engine/string.h"

typedef struct _GMimeStream GMimeStream;

// A read-only GMime stream over bytes start to end of a file (end -1: to its
// end as it is now). GMime's own file stream reads in its parser's 4 KB
// pieces with a seek before each; this one reads the file a large block at a
// time with pread and serves the pieces from the block, so a message of tens
// of megabytes costs a few dozen system calls to parse. Substreams (a part's
// place, kept by a parser that persists its stream) share the descriptor and
// the block, so memory stays at one block however large the file. Null when
// the file cannot be opened.
GMimeStream* rangestream(const String& path, std::int64_t start, std::int64_t end);

// The bytes a system call reads at most, and the block kept.
constexpr std::size_t rangeblock = 256 * 1024;
