#pragma once

#include <optional>
#include <string_view>

#include "engine/string.h"

// The program's own settings, for what the fixed layout of winmorlo.cnf has
// no room for (TLS, the FTP mode, user names per server, window choices):
// the file settings.CNF in the working directory, one "key = value" a line,
// "#" starting a comment line. Keys are lower case words joined by dots
// ("tls.cafile"). A missing file means every default; a line that is not
// "key = value" is skipped with a note in the debug log.
namespace options {

// Reads ./settings.CNF afresh (the engine does so at start-up).
void load();
// Reads settings from text as load() reads the file, in place of what was set.
void read(std::string_view text);
// The value of key, or none when the file does not set it.
std::optional<String> value(std::string_view key);
// The value of key, or fallback.
String text(std::string_view key, const String& fallback = {});
// "yes", "on", "true" and "1" are true; "no", "off", "false" and "0" false;
// anything else (or nothing) is fallback.
bool flag(std::string_view key, bool fallback);
// Sets key for this run and writes the file anew (written to a temporary file
// and renamed over the old one, every other line kept as it was). False when
// the file could not be written; the value holds for the run all the same.
bool store(std::string_view key, const String& value);
// Forgets every value (for tests that set their own).
void clear();

}
