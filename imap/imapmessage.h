#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
    // from: the sender whole, as sender() gives it; row: as row() makes it.
    ImapMessage(ImapFolder* folder, const String& row, String from, std::uint32_t uid, bool seen);
    ~ImapMessage() override;

    Node* current(const Command& cmd) override;
    Node* reply(const Command& cmd) override;
    Node* save(const Command& cmd) override;
    bool fetch(bool interactive) override;

    std::uint32_t uid() const { return m_uid; }
    bool seen() const { return m_seen; }

    // Sender and subject, whole, for a window's columns.
    std::vector<String> fields() const override;

    // The sender of a FETCH's ENVELOPE, decoded: the name, or the address
    // when there is none.
    static String sender(const ImapValue& envelope);
    // The row of a FETCH's ENVELOPE: its sender cut to 20 characters, the
    // subject, both decoded; control bytes become blanks.
    static String row(const String& from, const ImapValue& envelope);

private:
    // The message as the server holds it, into a temporary file of its own.
    bool fetchraw();

    ImapFolder* folder() const;

    // What a message has once it was fetched; most rows of a long folder
    // never are, and pay a pointer for it.
    struct Fetched;
    std::unique_ptr<Fetched> m_fetched;
    // Whole: the row cuts it to a column's width.
    String m_from;
    std::uint32_t m_uid;
    bool m_seen;
};
