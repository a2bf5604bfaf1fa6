#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/string.h"

// What the program remembers about servers that spoke TLS, kept in
// ./certs.CNF, one entry a line:
//   cert HOST PORT FINGERPRINT   a certificate the user accepted for good
//   starttls HOST PORT           a server that upgraded a plain connection
// Lines starting with "#" and blank lines are comments; a line of another
// shape is skipped with a note in the debug log. The user forgets an entry
// by deleting its line.
class CertStore {
public:
    static constexpr const char* filename = "certs.CNF";

    // Reads the file's text (what load() does with the file itself).
    void read(std::string_view text);
    // The file's text as save() writes it.
    std::string text() const;
    // Reads ./certs.CNF afresh; a missing file leaves the store empty.
    void load();
    // Writes ./certs.CNF (a temporary file renamed over the old one).
    bool save() const;

    std::optional<String> fingerprint(const String& host, std::uint16_t port) const;
    void remember(const String& host, std::uint16_t port, const String& fingerprint);
    bool spokestarttls(const String& host, std::uint16_t port) const;
    void rememberstarttls(const String& host, std::uint16_t port);

private:
    struct Entry {
        String kind;
        String host;
        std::uint16_t port = 0;
        String fingerprint;
    };
    const Entry* find(std::string_view kind, const String& host, std::uint16_t port) const;

    std::vector<Entry> m_entries;
};

// For a plain connection whose server did not offer STARTTLS: true, with
// the user told at once, when it did before (someone may be removing the
// offer to read the connection); the caller then gives the connection up.
bool downgraded(const String& host, std::uint16_t port);
// Notes that host upgraded a plain connection, so a later one that does not
// is refused.
void notestarttls(const String& host, std::uint16_t port);
