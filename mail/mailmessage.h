#pragma once

#include <cstdint>
#include <memory>

#include "mail/mailheader.h"
#include "menus/leaf.h"

class MailFile;
class MimeMessage;

// One message of a mail folder. Listing keeps only where its header and body
// lie in the folder's file (and the row it shows), so a folder of a hundred
// thousand messages stays small; the header is read again when the text is
// copied out or a reply is written. Its local copy is the text a reader
// sees (decoded, attachments listed below it), which a reply quotes and a
// forward sends on; save writes the message as it was received.
class MailMessage final : public LeafFile {
public:
    bool takes(std::int16_t code) const override { return among(code, {op::reply}) || LeafFile::takes(code); }

    // line holds the message's "From " line, just read from file. Reads the
    // header and passes over the body; line is left holding the next
    // message's "From " line, or emptied at the end of the file.
    MailMessage(Node* folder, String& line, MailFile& file);
    ~MailMessage() override;

    Node* reply(const Command& cmd) override;
    bool fetch(bool interactive) override;
    // Sender, subject and body lines.
    std::vector<String> fields() const override;
    // The message as it was received, or one of its attachments.
    Node* save(const Command& cmd) override;

    // The header as the folder's file holds it now.
    MailHeader header() const;
    std::int64_t bodyposition() const { return m_body; }
    std::int32_t bodylines() const { return m_lines; }
    // 0 until the message's text has been fetched, then 2.
    int readstate() const { return m_read; }

protected:
    String forwardsubject() const override { return header().subject; }

private:
    MailFile& m_file;
    // Read into its parts when first shown; its text is the local copy.
    std::unique_ptr<MimeMessage> m_mime;
    std::int64_t m_header;
    std::int64_t m_body;
    // Where the next message's "From " line starts, or the end of the file.
    std::int64_t m_end = 0;
    std::int32_t m_lines = 0;
    std::int16_t m_read = 0;
    // Whole: the row cuts it to a column's width.
    String m_from;
};
