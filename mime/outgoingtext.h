#pragma once

#include <vector>

#include "engine/string.h"

// A text typed here on its way out as a mail or an article. One that is all
// ASCII, subject included, goes as it is, with no MIME header at all; any
// other is UTF-8 text/plain, in 8 bits where the server carries them and
// quoted-printable where it does not, its subject in RFC 2047 words.
class OutgoingText final {
public:
    // Reads the text file (LF or CR LF lines) and the subject; bytes that
    // are not UTF-8 are taken as Windows-1252 and converted.
    OutgoingText(const String& textfile, const String& subject);

    bool ascii() const { return m_ascii; }
    // The Subject value to send.
    String subject() const;
    // The header lines to send after the others: none for ASCII text.
    std::vector<String> mimeheaders(bool eightbit) const;
    // A new temporary file holding the text to send, one line per line;
    // for ASCII text the same bytes as the text file. Empty when none could
    // be written (the text file could not be read, or the disk is full).
    String bodyfile(bool eightbit) const;
    bool readable() const { return m_readable; }

private:
    std::string m_text;
    String m_subject;
    bool m_ascii = true;
    bool m_readable = false;
};
