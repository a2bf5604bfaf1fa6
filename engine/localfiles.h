#pragma once

#include <ctime>

#include "engine/string.h"

// A new, empty file "tmpXXXXXX" in the working directory, readable only by the
// user; answers its name, or an empty String when none could be made.
String tempname();
// "./N.CNF": where per-user data persists between runs.
String workingname(const String& name);
// Appends the bytes of source to a file the user confirms in the save dialog,
// starting from the suggested name (shortened to 8.3 unless noshorten).
// Answers true when saved.
bool savetodisk(const String& source, const String& suggested, bool noshorten);
// The suggested name as offered in the save dialog.
String offeredname(const String& suggested, bool noshorten);
// "Tue Dec 22 04:35:52 2026": local date and time, 24 characters, with
// English day and month names.
String timestamp();
String timestamp(std::time_t when);
// Seconds since the epoch, "-", a counter that keeps identifiers of one second
// apart, "@", the machine name.
String uniqueid();
