#pragma once

#include <cstdio>
#include <sys/types.h>

#include "engine/string.h"

// The file a user named in the save dialog, taking a transfer straight from
// the server, with no local copy first. Saving appends, so a file that exists
// keeps what it held before. A transfer that does not end whole is taken out
// again (a new file is removed, an existing one cut back to its old length),
// so a part never passes for the document.
class ChosenFile {
public:
    // Opens name, making it when it does not exist; null out() after showing
    // "Could not save file to disk".
    explicit ChosenFile(const String& name);
    // A file never kept is taken back as keep does for a part.
    ~ChosenFile();
    ChosenFile(const ChosenFile&) = delete;
    ChosenFile& operator=(const ChosenFile&) = delete;

    // Written at the file's end, unbuffered, so blocks go out as they come.
    std::FILE* out() const { return m_out; }
    // Closes the file and answers whether it now holds the whole document.
    // written: the copy wrote all it received; cutshort: why the transfer
    // ended before the document did, or null when it ended whole. Anything
    // short is taken back and the user told so.
    bool keep(bool written, const char* cutshort);

private:
    // Closes the file and removes what this transfer put there; false when
    // that could not be done.
    bool takeback();

    String m_name;
    std::FILE* m_out = nullptr;
    bool m_new = false;
    // The length it had before, for an existing regular file; -1 otherwise.
    off_t m_before = -1;
};
