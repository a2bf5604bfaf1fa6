#pragma once

// Length of one poll slice: how often a wait on the network ticks the front
// end's busy() and asks whether Cancel was pressed.
inline constexpr int waitslicems = 50;

// Waits until fd is ready for events (poll's), a slice at a time with a busy
// tick between slices. False when Cancel was pressed (it stays pressed for the
// caller to see), poll itself fails, or limitms (when not negative) has
// passed.
bool waitsocket(int fd, short events, int limitms = -1);

// Asks the kernel to acknowledge what arrives on the TCP socket fd at once
// rather than after its delay, and sends an acknowledgement that is due now.
// A client sends nothing while it reads a reply, so a delayed one would hold
// back a server's next small part behind its Nagle wait (40 ms here). The
// kernel leaves this mode by itself: it is asked for again after each
// receive. False when fd is no TCP socket.
bool ackquickly(int fd);
