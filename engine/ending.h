#pragma once

// SIGTERM and SIGHUP end the program the way quitting does: the running
// operation is interrupted, the next wait for a command answers quit, and
// every open object does its release work (read marks, the newsrc, closing
// commands) before the program goes. A second such signal, or one that comes
// before any front end waits, ends the program at once after removing the
// temporary files.
void endonsignal();
// Whether such a signal came.
bool endingrequested();
// Readable once such a signal came, for a front end that waits on its event
// loop rather than on a read; -1 when there is none.
int endingfd();
// What the front end must undo itself when the program ends at once (the
// terminal's settings); it must be safe in a signal handler.
void setlastwords(void (*lastwords)());
// After an ending asked for by a signal: ends the program by that signal, as
// it would have ended without the orderly shutdown.
void finishending();
