#pragma once

// Prepares the heap for long lists, cheap to fill (see heap.cpp): first in
// main for the terminal, after the start-up form for the window, whose start
// would otherwise fault its libraries' early allocations in as huge pages.
// Once a run; does nothing where the allocator is not the C library's own.
void prepareheap();
