#pragma once

// What the front end knows about its two streams.
struct TtyOptions {
    // Input is a terminal: hidden fields are read without echo and documents are paged.
    bool interminal = false;
    // Output is a terminal: status texts and the spinner are shown, documents are paged.
    bool outterminal = false;
    // The descriptors behind the streams, for echo control, the screen size and
    // printing a document straight from its file; -1 for none.
    int infd = -1;
    int outfd = -1;
    // The screen size used when the terminal does not tell.
    int rows = 24;
    int columns = 80;

    // Documents and long menus are paged only when a user both reads and types.
    bool paging() const { return interminal && outterminal; }
};
