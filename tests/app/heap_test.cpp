#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/heap.h"

// Only where the heap is the C library's own, as the program prepares it only there.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)

namespace {

// The heap mappings after prepareheap, read from the kernel's own account.
struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool hugepages = false;
};

std::vector<Mapping> mappings()
{
    std::vector<Mapping> found;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    while (std::getline(smaps, line)) {
        std::size_t dash = line.find('-');
        if (dash != std::string::npos && dash < 17 && line.find(' ') > dash) {
            Mapping m;
            m.start = std::stoull(line.substr(0, dash), nullptr, 16);
            m.end = std::stoull(line.substr(dash + 1), nullptr, 16);
            found.push_back(m);
        } else if (line.starts_with("VmFlags:") && !found.empty()) {
            found.back().hugepages = (" " + line + " ").find(" hg ") != std::string::npos;
        }
    }
    return found;
}

}

TEST(PrepareHeap, TheHeapGrowsByAGenerousStepThatMayUseHugePages)
{
    auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    prepareheap();
    auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // The step, less what was free at the top already.
    EXPECT_GE(after - before, std::uintptr_t{252} << 20);
    std::uintptr_t advised = 0;
    for (const Mapping& m : mappings())
        if (m.hugepages && m.start >= before && m.end <= after)
            advised += m.end - m.start;
    EXPECT_GE(advised, std::uintptr_t{248} << 20) << "the grown heap carries the advice";

    // The window prepares it again after its start-up form; that must not
    // take another step of address space.
    prepareheap();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sbrk(0)), after);
}

#endif
