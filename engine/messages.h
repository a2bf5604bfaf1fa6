#pragma once

#include "engine/string.h"

// The pending error and the status text share one message slot: an error sets
// the text and raises the flag; a status only replaces the text while no error
// is pending.
void reporterror(const String& text);
void reportnow(const String& text);
void showerror();
void showstatus(const String& text);
bool errorpending();
const String& messagetext();
// Forgets any pending error and message; for a fresh engine start.
void clearmessages();
