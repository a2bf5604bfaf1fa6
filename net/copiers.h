#pragma once

#include <cstdio>

#include "engine/string.h"

class sockstream;

// The two ways a reply reaches a local copy, shared by every protocol that
// fetches files. Both keep what arrived when the user cancels; both answer
// false only when the local file could not be written.

// Everything up to the end of the connection, in large blocks as they arrive.
bool copybinary(sockstream& in, std::FILE* out);

// Lines up to a "." line or the end, with one leading dot removed and the
// platform's line end. line holds the first line when have is true. A data
// connection that ends at its close (dotted false) has no "." line and no
// doubled dots: every line is copied as it came.
bool copytext(sockstream& in, String line, bool have, std::FILE* out, bool dotted = true);
