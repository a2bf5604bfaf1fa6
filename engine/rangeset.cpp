/*
 * Keeps a set of non-negative numbers as a sorted vector of ranges, so a long run costs one entry.
 * Members are added through the insert() overloads, which find their place by lower bound and then
 * stretch, join or add ranges. The queries and write() are linear scans that rely on the ranges
 * being in order and free of overlap.
 */
#include "engine/rangeset.h"

#include <algorithm>
#include <cstdint>

// Bounds are compared in 64 bits so v + 1 and v - 1 cannot overflow.
using Wide = std::int64_t;

namespace {

// A number of the text, held to the 32-bit range rather than cut to its low bits.
std::int32_t number(const String& text)
{
    long v = text.tonumber();
    return static_cast<std::int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

}

RangeSet::RangeSet(std::int32_t value)
{
    insert(value);
}

RangeSet::RangeSet(const String& text)
{
    // Each piece goes through insert(), so the text need not be in order: "7-9,1-8" ends as 1-9.
    String rest = text;
    while (!rest.empty()) {
        String head = rest.cuthead(',');
        long dash = head.find('-');
        if (dash < 0) {
            std::int32_t v = number(head);
            insert(v, v);
        } else {
            insert(number(head), number(String(head.sub(dash + 1))));
        }
    }
}

void RangeSet::insert(std::int32_t v)
{
    // With members turned away here, v lies in a gap below, so it can only stretch a neighbour by
    // one, join two, or stand alone.
    if (v < 0 || contains(v))
        return;
    if (m_ranges.empty()) {
        m_ranges.push_back({v, v});
        return;
    }
    auto it = std::find_if(m_ranges.begin(), m_ranges.end(), [v](const Range& r) { return r.lower >= v; });
    if (it == m_ranges.begin()) {
        if (Wide(it->lower) == Wide(v) + 1)
            it->lower = v;
        else
            m_ranges.insert(it, {v, v});
        return;
    }
    if (it == m_ranges.end()) {
        Range& last = m_ranges.back();
        if (Wide(last.upper) == Wide(v) - 1)
            last.upper = v;
        else
            m_ranges.push_back({v, v});
        return;
    }
    // v lies between these two ranges. If it touches both they become one: 5 put between 1-4 and
    // 6-9 first makes 5-9, then 1-9, and the second entry goes.
    auto before = it - 1;
    if (Wide(it->lower) == Wide(v) + 1) {
        it->lower = v;
        if (Wide(before->upper) == Wide(v) - 1) {
            before->upper = it->upper;
            m_ranges.erase(it);
        }
    } else if (Wide(before->upper) == Wide(v) - 1) {
        before->upper = v;
    } else {
        m_ranges.insert(it, {v, v});
    }
}

void RangeSet::insert(std::int32_t l, std::int32_t u)
{
    // Members are never negative, and an inverted range holds nothing.
    l = std::max<std::int32_t>(l, 0);
    if (u < l)
        return;
    if (m_ranges.empty()) {
        m_ranges.push_back({l, u});
        return;
    }
    auto it = std::find_if(m_ranges.begin(), m_ranges.end(), [l](const Range& r) { return r.lower >= l; });
    if (it == m_ranges.end()) {
        Range& last = m_ranges.back();
        if (Wide(last.upper) >= Wide(l) - 1)
            last.upper = std::max(last.upper, u);
        else
            m_ranges.push_back({l, u});
        return;
    }
    // An index is kept because joinforward() takes one.
    std::size_t at = static_cast<std::size_t>(it - m_ranges.begin());
    if (at == 0) {
        if (u < it->lower) {
            m_ranges.insert(it, {l, u});
            return;
        }
        // The new range reaches the first one, which takes the lower start. Only a larger u can
        // run into later ranges.
        it->lower = l;
        if (it->upper >= u)
            return;
        it->upper = u;
        joinforward(at);
        return;
    }
    // The range before already covers l, so it grows instead. Putting 4-21 into 1-5,10-12,20-25
    // makes it 1-21, and joinforward() then takes in the other two, leaving 1-25.
    Range& p = m_ranges[at - 1];
    if (p.upper >= l) {
        if (p.upper >= u)
            return;
        p.upper = u;
        joinforward(at - 1);
        return;
    }
    // At least one value stays free before the next range, so the new one stands alone.
    if (Wide(u) + 1 < Wide(it->lower)) {
        m_ranges.insert(it, {l, u});
        return;
    }
    it->lower = l;
    it->upper = std::max(it->upper, u);
    joinforward(at);
}

// Called after range i has grown upwards. It swallows followers that overlap or touch it and stops
// at the first gap; the larger upper bound wins, as a follower may reach further.
void RangeSet::joinforward(std::size_t i)
{
    while (i + 1 < m_ranges.size() && Wide(m_ranges[i].upper) >= Wide(m_ranges[i + 1].lower) - 1) {
        m_ranges[i].upper = std::max(m_ranges[i].upper, m_ranges[i + 1].upper);
        m_ranges.erase(m_ranges.begin() + static_cast<long>(i) + 1);
    }
}

void RangeSet::insert(const RangeSet& other)
{
    for (const Range& r : other.m_ranges)
        insert(r.lower, r.upper);
}

bool RangeSet::contains(std::int32_t value) const
{
    for (const Range& r : m_ranges)
        if (r.lower <= value && value <= r.upper)
            return true;
    return false;
}

std::int64_t RangeSet::missing(std::int32_t a, std::int32_t b) const
{
    if (b < a)
        return 0;
    // Starts from the full width and takes off each overlap, counted once because ranges never
    // overlap. For 3 to 8 in 1-5,7 that is 6 - 3 - 1 = 2.
    Wide count = Wide(b) - a + 1;
    for (const Range& r : m_ranges) {
        Wide lo = std::max<Wide>(r.lower, a);
        Wide hi = std::min<Wide>(r.upper, b);
        if (lo <= hi)
            count -= hi - lo + 1;
    }
    return count;
}

std::int64_t RangeSet::countabove(std::int32_t n) const
{
    Wide count = 0;
    for (const Range& r : m_ranges)
        if (r.upper > n)
            count += Wide(r.upper) - std::max<Wide>(r.lower, Wide(n) + 1) + 1;
    return count;
}

std::int32_t RangeSet::nextmember(std::int32_t n) const
{
    if (m_ranges.empty())
        return 0;
    for (const Range& r : m_ranges)
        if (r.upper > n)
            return r.lower > n ? r.lower : n + 1;
    return m_ranges.back().upper;
}

std::int32_t RangeSet::previousmember(std::int32_t n) const
{
    if (m_ranges.empty())
        return 0;
    // Walks from the top, so the first range starting below n holds the nearest member.
    for (auto it = m_ranges.rbegin(); it != m_ranges.rend(); ++it)
        if (it->lower < n)
            return it->upper < n ? it->upper : n - 1;
    return m_ranges.front().lower;
}

String RangeSet::write() const
{
    String out;
    for (const Range& r : m_ranges) {
        if (!out.empty())
            out += ',';
        out += std::to_string(r.lower);
        if (r.upper != r.lower)
            out += "-" + std::to_string(r.upper);
    }
    return out;
}
