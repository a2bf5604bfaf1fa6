#pragma once

// Runs the program with the Qt front end; answers the exit status.
int runqt(int argc, char** argv);
