#pragma once

#include <cstdint>
#include <memory>

#include "menus/leaf.h"

class ImapFolder;
class MimeMessage;
struct ImapValue;

// One message of a folder on the server. Listing keeps its UID and the row it
// shows; the message is fetched (without marking it read) the first time it
// is shown, read into its parts and shown as its decoded text with its
// attachments below, and only once it has arrived whole is it marked \Seen.
// save writes the message as received, or an attachment.
class ImapMessage final : public LeafFile {
public:
    String protection() const override;
    Node* info(const Command& cmd) override;
    ImapMessage(ImapFolder* folder, const String& row, std::uint32_t uid, bool seen);
    ~ImapMessage() override;

    Node* current(const Command& cmd) override;
    Node* reply(const Command& cmd) override;
    Node* save(const Command& cmd) override;
    bool fetch(bool interactive) override;

    std::uint32_t uid() const { return m_uid; }
    bool seen() const { return m_seen; }

    // The row of a FETCH's ENVELOPE: sender (20 characters), subject, both
    // decoded; control bytes become blanks.
    static String row(const ImapValue& envelope);

private:
    // The message as the server holds it, into a temporary file of its own.
    bool fetchraw();

    ImapFolder* folder() const;

    // What a message has once it was fetched; most rows of a long folder
    // never are, and pay a pointer for it.
    struct Fetched;
    std::unique_ptr<Fetched> m_fetched;
    std::uint32_t m_uid;
    bool m_seen;
};
