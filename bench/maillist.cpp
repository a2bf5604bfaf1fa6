// maillist: lists a mailbox file as the inbox, the way the program does when
// the inbox is opened (the folder read, its rows shown in a window), behind a
// front end that shows nothing; prints the number of messages and the heap
// they hold, each with its row, for the benchmark.

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "app/families.h"
#include "bench/headless.h"
#include "bench/mailboxinbox.h"
#include "engine/messages.h"

namespace {

// Bytes the program holds on the heap now, as the allocator hands them out.
std::size_t g_heap = 0;

}

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    g_heap += malloc_usable_size(p);
    return p;
}

// Not inlined: g++ would take the free() inside for a mismatch with new.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    if (p)
        g_heap -= malloc_usable_size(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: maillist MAILBOX\n\nLists MAILBOX as the inbox and prints: "
                   "MESSAGES messages, BYTES bytes of heap per message.\n",
                   stderr);
        return 2;
    }
    HeadlessFrontEnd fe;
    setfrontend(&fe);
    plugfamilies();

    std::size_t before = g_heap;
    Menu* inbox = openasinbox(argv[1]);
    if (!inbox || errorpending()) {
        std::fprintf(stderr, "maillist: %s\n", errorpending() ? messagetext().text() : "nothing listed");
        return 1;
    }
    std::size_t held = g_heap - before;
    int count = inbox->count();
    std::printf("%d messages, %zu bytes of heap per message\n", count, count ? held / count : 0);
    return 0;
}
