#pragma once

#include <cstddef>
#include <vector>

// A run of a rich text's bytes that is shown in bold: where it starts and
// how many bytes it takes. The text itself keeps its bytes as they are.
struct BoldRun {
    std::size_t start = 0;
    std::size_t length = 0;

    bool operator==(const BoldRun&) const = default;
};

using BoldRuns = std::vector<BoldRun>;

// Adds the byte at offset to the runs, joining it to the last run when it
// follows it.
void addbold(BoldRuns& runs, std::size_t offset);
