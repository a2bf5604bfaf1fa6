#include "app/heap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define WINMORLO_TUNE_HEAP 1
#endif

void prepareheap()
{
#ifdef WINMORLO_TUNE_HEAP
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // A long menu or mail folder makes hundreds of thousands of small
    // objects, and faulting their heap in 4 KB at a time costs the system
    // more than building them. So the heap grows once by a generous step of
    // address space, which is kept rather than handed back (what a long menu
    // took serves the next one), and the kernel may back that range with huge
    // pages. Only what is touched becomes resident, as before.
    constexpr std::size_t step = std::size_t{256} << 20;
    if (!mallopt(M_TOP_PAD, static_cast<int>(step)) || !mallopt(M_TRIM_THRESHOLD, static_cast<int>(step)))
        return;
    // Blocks below the size that gets a mapping of its own come from the
    // heap; the first that does not fit in what is left grows it.
    auto* start = static_cast<char*>(sbrk(0));
    constexpr int most = 64;
    void* taken[most];
    int count = 0;
    while (static_cast<char*>(sbrk(0)) == start && count < most)
        taken[count++] = std::malloc(std::size_t{64} << 10);
    while (count > 0)
        std::free(taken[--count]);
    auto* end = static_cast<char*>(sbrk(0));
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(start) + huge - 1) & ~(huge - 1);
    std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}
