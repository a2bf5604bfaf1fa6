#pragma once

#include <string>

#include "engine/string.h"

// Appends message (a whole mbox message: its "From " line, headers, body,
// lines ending in LF) to the mail folder at path, holding the locks other
// mail programs honour while it writes: the file path + ".lock" and an
// fcntl lock on the folder. A write that fails part way is taken back, so
// the folder never holds part of a message. False, with the reason in
// failure, when the copy could not be kept.
bool appendmessage(const String& path, const std::string& message, String& failure);
