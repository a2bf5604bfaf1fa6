#pragma once

#include <array>
#include <cstdint>
#include <istream>

#include "engine/richtext.h"
#include "engine/string.h"

// Turns Rich Text Format source into plain lines, one per paragraph. The state
// is kept between calls; callers stop once the stream has failed. Bold and
// centring leave the text alone: they are told beside it, for front ends
// that can show them.
class RtfReader {
public:
    static constexpr std::uint16_t bold = 1;
    static constexpr std::uint16_t hidden = 8;
    static constexpr std::uint16_t centred = 0x20;

    explicit RtfReader(std::istream& source) : m_in(source) {}

    String nextline();
    // The bold runs of the line nextline last returned.
    const BoldRuns& boldruns() const { return m_bold; }
    // Whether the paragraph nextline last returned is centred: centring was in
    // effect for some of its text or at its end.
    bool centredline() const { return m_centred; }
    int depth() const { return m_depth; }

private:
    String readword();
    std::uint16_t& format();

    std::istream& m_in;
    int m_depth = 0;
    // Entry 0 is level 0; groups nested deeper than 9 share the last entry.
    std::array<std::uint16_t, 10> m_format{};
    bool m_centred = false;
    BoldRuns m_bold;
};
