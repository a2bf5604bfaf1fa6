#pragma once

// Length of one poll slice: how often a wait on the network ticks the front
// end's busy() and asks whether Cancel was pressed.
inline constexpr int waitslicems = 50;

// Waits until fd is ready for events (poll's), a slice at a time with a busy
// tick between slices. False when Cancel was pressed (it stays pressed for the
// caller to see), poll itself fails, or limitms (when not negative) has
// passed.
bool waitsocket(int fd, short events, int limitms = -1);
