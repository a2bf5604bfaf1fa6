#pragma once

#include "engine/string.h"

class MDIApp;
class QtFrontEnd;

// Runs the program with the Qt front end; answers the exit status. When the
// program already runs in this working directory, hands it the address (or
// only asks it to come to the front) and ends.
int runqt(int argc, char** argv, const String& address);

// Addresses later starts hand over become commands of the front end: each
// waits, like a menu pick, for the engine's next command.
void takehandovers(MDIApp& instance, QtFrontEnd& frontend);
