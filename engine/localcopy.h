#pragma once

#include <cstdio>

#include "engine/string.h"

// A new temporary file that receives a fetched reply. Until it is kept the
// file goes with this object, so a short or interrupted copy never passes
// for the whole document.
class LocalCopy {
public:
    // Makes and opens the file; null out() after reporting when it cannot.
    LocalCopy();
    ~LocalCopy();
    LocalCopy(const LocalCopy&) = delete;
    LocalCopy& operator=(const LocalCopy&) = delete;

    std::FILE* out() const { return m_out; }
    // Closes the file. When all was written and the close held, keeps it and
    // answers its name; otherwise reports, removes it and answers empty.
    String keep(bool written);

private:
    String m_name;
    std::FILE* m_out = nullptr;
};
