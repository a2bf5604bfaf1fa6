#pragma once

#include "engine/string.h"

// Runs the program in its Qt window, from the module that holds it (loaded
// only now, so that a terminal run pays for no Qt library). Answers false
// after saying why when the module cannot be loaded; status is then untouched.
bool runwindow(int argc, char** argv, const String& address, int& status);
