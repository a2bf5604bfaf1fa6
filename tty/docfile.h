#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <sys/types.h>

#include "engine/string.h"

// A plain text document's local file held open, so that output that is only
// printed takes it straight from the file and never holds it whole; it can be
// printed again after the document has removed the file. It shows what the
// window would show of the text: the file without its last byte.
class DocFile {
public:
    DocFile() = default;
    DocFile(DocFile&& other) noexcept;
    DocFile& operator=(DocFile&& other) noexcept;
    DocFile(const DocFile&) = delete;
    DocFile& operator=(const DocFile&) = delete;
    ~DocFile();

    // Opens file; false when it cannot be, and this stays closed.
    bool open(const String& file);
    bool isopen() const { return m_fd >= 0; }
    // Bytes shown; 0 when closed.
    off_t length() const { return m_length; }
    // Whether both hold the same file open.
    bool samefile(const DocFile& other) const;
    // Whether the bytes shown end in a line feed.
    bool endsinline() const;
    // Writes the bytes shown to out, which writes to the descriptor outfd
    // (-1 for none): at outfd's position by the kernel's copy when it can,
    // else through out. False when writing failed.
    bool print(std::ostream& out, int outfd) const;
    // pread, tried again when a signal cut it short.
    ssize_t readat(char* to, std::size_t n, off_t at) const;

private:

    int m_fd = -1;
    off_t m_length = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
