#include "engine/richtext.h"

void addbold(BoldRuns& runs, std::size_t offset)
{
    if (!runs.empty() && runs.back().start + runs.back().length == offset)
        ++runs.back().length;
    else
        runs.push_back({offset, 1});
}
