#pragma once

#include <cstdio>

#include "engine/string.h"

class Progress;
class TextSink;
class sockstream;

// The two ways a reply reaches a local copy, shared by every protocol that
// fetches files. Both end within a receive of Cancel however fast the server
// sends, keeping what arrived; both answer false only when the local file
// could not be written. A connection the server reset, rather than closed,
// leaves cutoffstatus in the status line.

inline constexpr char cutoffstatus[] = "The server broke the connection off: the copy may be incomplete";

// Everything up to the end of the connection, in large blocks as they arrive,
// counted in progress when there is one.
bool copybinary(sockstream& in, std::FILE* out, Progress* progress = nullptr);

// Lines up to a "." line or the end, with one leading dot removed and the
// platform's line end; lines have no length limit. line holds the first line
// when have is true. A data connection that ends at its close (dotted false)
// has no "." line and no doubled dots: every line is copied as it came.
// progress, when there is one, counts the bytes as they came; sink, when
// there is one, gets the lines as the local copy does, as they are written.
bool copytext(sockstream& in, String line, bool have, std::FILE* out, bool dotted = true,
              Progress* progress = nullptr, TextSink* sink = nullptr);
