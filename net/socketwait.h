#pragma once

// Length of one poll slice: how often a wait on the network ticks the front
// end's busy() and looks at int_flag.
inline constexpr int waitslicems = 50;

// Waits until fd is ready for events (poll's), a slice at a time with a busy
// tick between slices. False when the user interrupts (int_flag, which is left
// set for the caller), poll itself fails, or limitms (when not negative) has
// passed.
bool waitsocket(int fd, short events, int limitms = -1);
