/*
 * Runs a caller's function as the fetch of a menu, and counts fetches and destroyed menus so that
 * a test can check when each happens.
 */
#pragma once

#include <functional>
#include <memory>

#include "engine/infoline.h"
#include "menus/leaf.h"
#include "menus/menu.h"

// A menu whose fetch hands out canned items, so menus and documents can be
// exercised without a network. Numbered items get 1, 2, 3 ... as fetched.
class CannedMenu final : public Menu {
public:
    using Filler = std::function<bool(CannedMenu&)>;

    CannedMenu(Node* parent, const String& descriptor, bool keepsingle, Filler fill)
        : Menu(parent, descriptor, keepsingle), m_fill(std::move(fill)) {}
    ~CannedMenu() override { ++destroyed(); }

    bool fetch() override
    {
        // The old items go and numbering restarts before the filler runs, so a second fetch counts
        // from 1 again.
        release();
        m_next = 1;
        ++fetches;
        return m_fill(*this);
    }

    template <typename T> T* add(std::unique_ptr<T> item)
    {
        // Taken before the move, which leaves item empty.
        T* raw = item.get();
        if (raw->selectable())
            raw->setnumber(m_next++);
        additem(std::move(item));
        return raw;
    }
    InfoLine* info(const char* text) { return add(std::make_unique<InfoLine>(this, text)); }
    LeafFile* document(const char* name, const String& file)
    {
        return add(std::make_unique<LeafFile>(this, name, file, false));
    }

    using Menu::info;
    int fetches = 0;
    // One count for all menus in the program; it is not reset here, so compare it with an earlier
    // reading.
    static int& destroyed()
    {
        static int count = 0;
        return count;
    }

private:
    Filler m_fill;
    int m_next = 1;
};
