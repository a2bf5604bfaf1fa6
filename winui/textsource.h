#pragma once

#include <QFile>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/string.h"

// The bytes of a document the text panel shows a window of: a text the
// engine handed over (lines separated by CR LF), or a plain text's local
// file held open, shown without its last byte as the engine's conversion
// would show it. The panel reads only the parts it shows.
class TextSource {
public:
    // Nothing to show.
    TextSource() = default;
    explicit TextSource(String text) : m_text(std::move(text.str())), m_length(m_text.size()) {}

    // Opens file; false when it cannot be read, and this stays as it was.
    bool openfile(const String& file);

    std::uint64_t length() const { return m_length; }
    // Up to n bytes from at, fewer at the end or when the file cannot be read.
    std::string read(std::uint64_t at, std::size_t n);

private:
    std::string m_text;
    // Held open: the document may remove its file while it is shown.
    std::unique_ptr<QFile> m_file;
    std::uint64_t m_length = 0;
};
