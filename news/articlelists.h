#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "news/newsthread.h"

// The articles of each thread, numbered as the index numbers them, gathered
// while the subject lines are read and handed to the threads at the end: a
// line then touches only memory near the lines read just before it, never
// the thread itself, which lies wherever it was made. A thread's first few
// articles lie with it, the rest in a chain.
class ArticleLists final {
public:
    // articles: about how many the reply lists; the threads are fewer.
    explicit ArticleLists(std::size_t articles) { m_chains.reserve(std::min<std::size_t>(articles, 1 << 16)); }

    // The first article of the next thread; date as headerdate answers it.
    void start(std::int32_t number, std::int64_t date)
    {
        m_chains.push_back(Chain{{number, 0, 0}, 1, none, none, date});
    }
    void add(std::uint32_t thread, std::int32_t number, std::int64_t date)
    {
        Chain& c = m_chains[thread];
        c.newest = std::max(c.newest, date);
        if (c.held < inlined) {
            c.numbers[c.held++] = number;
            return;
        }
        auto at = static_cast<std::uint32_t>(m_links.size());
        m_links.push_back(Link{number, none});
        if (c.first == none)
            c.first = at;
        else
            m_links[c.last].next = at;
        c.last = at;
    }
    void handover(std::uint32_t thread, NewsThread& to) const
    {
        // The runs of consecutive numbers are as many as the ranges, or
        // more when the numbers came out of order: room for them all at once.
        std::size_t runs = 0;
        std::int64_t before = -2;
        visit(thread, [&](std::int32_t n) {
            runs += n != before + 1;
            before = n;
        });
        to.reservearticles(runs);
        visit(thread, [&](std::int32_t n) { to.addarticle(n); });
        to.setnewest(m_chains[thread].newest);
    }

private:
    template <typename F> void visit(std::uint32_t thread, F&& f) const
    {
        const Chain& c = m_chains[thread];
        for (std::uint32_t i = 0; i < c.held; ++i)
            f(c.numbers[i]);
        for (std::uint32_t at = c.first; at != none; at = m_links[at].next)
            f(m_links[at].number);
    }

    static constexpr std::uint32_t none = UINT32_MAX;
    static constexpr std::uint32_t inlined = 3;
    struct Link {
        std::int32_t number;
        std::uint32_t next;
    };
    struct Chain {
        std::int32_t numbers[inlined];
        std::uint32_t held;
        std::uint32_t first;
        std::uint32_t last;
        std::int64_t newest;
    };
    std::vector<Link> m_links;
    std::vector<Chain> m_chains;
};
