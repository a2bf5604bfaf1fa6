#pragma once

#include <cstdint>
#include <vector>

#include "engine/string.h"

// An ordered set of 32-bit numbers kept as merged ranges, written as ranges
// separated by commas: 1-5,7,9-12. Read marks live in it. Whatever it is
// given or parses, the ranges stay in ascending order without overlap, each
// with lower <= upper, and no member is negative: a negative value is left
// out, an inverted range ("5-3") adds nothing, and a number beyond 32 bits
// counts as the largest.
class RangeSet {
public:
    struct Range {
        std::int32_t lower;
        std::int32_t upper;
        friend bool operator==(const Range&, const Range&) = default;
    };

    RangeSet() = default;
    explicit RangeSet(std::int32_t value);
    explicit RangeSet(const String& text);

    void clear() { m_ranges.clear(); }
    // Room for this many ranges, for a set about to be filled.
    void reserve(std::size_t ranges) { m_ranges.reserve(ranges); }
    void insert(std::int32_t value);
    void insert(std::int32_t lower, std::int32_t upper);
    void insert(const RangeSet& other);
    bool contains(std::int32_t value) const;
    // How many values of [a, b] are not in the set.
    std::int64_t missing(std::int32_t a, std::int32_t b) const;
    // How many members are greater than n.
    std::int64_t countabove(std::int32_t n) const;
    // The smallest member above n, else the largest; 0 when empty.
    std::int32_t nextmember(std::int32_t n) const;
    // The largest member below n, else the smallest; 0 when empty.
    std::int32_t previousmember(std::int32_t n) const;
    String write() const;

    const std::vector<Range>& ranges() const { return m_ranges; }
    bool empty() const { return m_ranges.empty(); }

private:
    void joinforward(std::size_t i);

    std::vector<Range> m_ranges;
};
