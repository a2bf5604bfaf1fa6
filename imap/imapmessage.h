#pragma once

#include <cstdint>

#include "menus/leaf.h"

class ImapFolder;
struct ImapValue;

// One message of a folder on the server. Listing keeps its UID, size and the
// row it shows; the text is fetched (without marking it read) the first time
// it is shown, and only once it has arrived whole is it marked \Seen.
class ImapMessage final : public LeafFile {
public:
    ImapMessage(ImapFolder* folder, const String& row, std::uint32_t uid, std::int64_t size, bool seen);
    ~ImapMessage() override;

    Node* current(const Command& cmd) override;
    Node* reply(const Command& cmd) override;
    bool fetch(bool interactive) override;

    std::uint32_t uid() const { return m_uid; }
    bool seen() const { return m_seen; }

    // The row of a FETCH's ENVELOPE: sender (20 columns), subject; tabs and
    // control bytes become blanks.
    static String row(const ImapValue& envelope);

private:
    ImapFolder* m_folder;
    std::uint32_t m_uid;
    std::int64_t m_size;
    bool m_seen;
};
