#pragma once

#include <cstddef>
#include <memory>
#include <new>

// A block that files are read into, on a page boundary. Where malloc puts a
// large block (16 bytes past a page) the kernel's copy into it runs at a
// fifth of its speed on some processors (measured: 26 ms against 5 ms for
// 70 MB from the page cache), so buffers that take bulk reads use these.
struct IoBlockFree {
    void operator()(char* block) const { ::operator delete[](block, std::align_val_t{4096}); }
};
using IoBlock = std::unique_ptr<char[], IoBlockFree>;

inline IoBlock ioblock(std::size_t size)
{
    return IoBlock(static_cast<char*>(::operator new[](size, std::align_val_t{4096})));
}
