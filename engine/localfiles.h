#pragma once

#include <ctime>
#include <string_view>

#include "engine/string.h"

// A new, empty file "tmpXXXXXX" in the working directory, readable only by the
// user; answers its name, or an empty String when none could be made. The
// name is remembered until removetemporary(), so that a signal that ends the
// program can remove what is still there.
String tempname();
// The same file left open for writing: answers its descriptor and sets name,
// or -1 with name empty.
int opentemp(String& name);
// Removes a file tempname() made and forgets it.
void removetemporary(const String& name);
// Removes every temporary file still there. Safe in a signal handler: it only
// walks a fixed table and calls unlink.
void removetemporaries();
// Whether name (without a directory) is one of the program's own working
// files: winmorlo.cnf, tmp.zor, the debug log, an N.CNF file, a tmpXXXXXX.
bool workingfilename(const String& name);
// "./N.CNF": where per-user data persists between runs.
String workingname(const String& name);
// Replaces the file path with text as one step: written beside it first and
// renamed over it, so a failure leaves the old file whole. False on failure.
bool replacefile(const String& path, std::string_view text);
// Appends the bytes of source to a file the user confirms in the save dialog,
// starting from the suggested name (shortened to 8.3 unless noshorten).
// Answers true when saved.
bool savetodisk(const String& source, const String& suggested, bool noshorten);
// The second half of savetodisk: appends source to chosen, a name the user
// confirmed already, with the same messages.
bool appendsaved(const String& source, const String& chosen);
// The suggested name as offered in the save dialog: control characters
// dropped, at most 79 bytes, shortened unless noshorten, and never the name
// of a working file (one such gets a leading "_", shortened again).
String offeredname(const String& suggested, bool noshorten);
// "Tue Dec 22 04:35:52 2026": local date and time, 24 characters, with
// English day and month names.
String timestamp();
String timestamp(std::time_t when);
// Seconds since the epoch, "-", a counter that keeps identifiers of one second
// apart, "@", the machine name.
String uniqueid();
