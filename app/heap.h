#pragma once

// Prepares the heap for long lists, cheap to fill (see heap.cpp); called
// first in main. Does nothing where the allocator is not the C library's own.
void prepareheap();
