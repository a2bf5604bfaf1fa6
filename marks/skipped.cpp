#include "marks/skipped.h"

#include "engine/messages.h"

void reportskipped(const std::vector<String>& skipped)
{
    if (skipped.empty())
        return;
    // A file edited badly may have many such lines: the first few tell enough.
    constexpr std::size_t shown = 3;
    String text = "Skipped what could not be read: ";
    for (std::size_t i = 0; i < skipped.size() && i < shown; ++i)
        text += (i ? "; " : "") + skipped[i];
    if (skipped.size() > shown)
        text += "; and " + String(std::to_string(skipped.size() - shown)) + " more";
    reportnow(text);
}
