#pragma once

// Runs the engine with the line-mode front end on standard input and output;
// answers the exit status.
int runtty();
