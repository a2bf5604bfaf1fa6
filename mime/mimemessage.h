#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/string.h"

typedef struct _GMimeMessage GMimeMessage;
typedef struct _GMimeObject GMimeObject;
typedef struct _GMimeStream GMimeStream;

// One part of a message that is not shown as its text: a file the sender
// attached, an inline image, an attached message.
struct MimeAttachment {
    // The name the sender gave it, decoded, controls blanked; may be empty.
    String name;
    // Its MIME type in lower case: "application/pdf".
    String type;
    // The bytes it decodes to; for a large base64 part an estimate within a
    // line's worth.
    std::int64_t size = 0;
};

// A mail message or news article read once into its parts, where it lies in
// a file: a folder's message in place, or a fetched article. What a reader
// shows is its text: the plain part of an alternative (the HTML one reduced
// to text only when there is no plain one), transfer encodings undone, in
// UTF-8; an attached message is shown as a message within it. The other parts
// are listed as attachments. Parts stay in the file: a large attachment is
// neither read into memory to list it nor to save it.
class MimeMessage final {
public:
    // The message in bytes start to end of the file (end -1: to its end);
    // null when the file cannot be opened.
    static std::unique_ptr<MimeMessage> read(const String& path, std::int64_t start, std::int64_t end);
    ~MimeMessage();
    MimeMessage(const MimeMessage&) = delete;
    MimeMessage& operator=(const MimeMessage&) = delete;

    // The text as shown, each line ended by a line feed.
    const std::string& text() const { return m_text; }
    const std::vector<MimeAttachment>& attachments() const { return m_attachments; }
    // Header values, decoded.
    String header(const char* name) const;

    // Writes attachment index (0-based) decoded to the file; false when it
    // could not all be written.
    bool saveattachment(std::size_t index, const String& path) const;
    // Writes the message as its file holds it.
    bool saveraw(const String& path) const;

    // How much text is shown of one part at most; the rest is left out with
    // a line that says so.
    static constexpr std::size_t textlimit = 64 * 1024 * 1024;
    // How deep parts nested in parts are followed.
    static constexpr int depthlimit = 32;

private:
    MimeMessage(GMimeMessage* message, GMimeStream* stream);
    friend class MimeWalk;

    GMimeMessage* m_message;
    GMimeStream* m_stream;
    std::string m_text;
    std::vector<MimeAttachment> m_attachments;
    std::vector<GMimeObject*> m_parts;
};

// An attachment's row below a message's text: its number, name, type and size.
String attachmentrow(std::size_t index, const MimeAttachment& attachment);
// The shown text followed, when there are attachments, by an empty line,
// "Attachments:" and one row each.
std::string shownbody(const MimeMessage& message);
// Writes text to out, each line cut at String::linelimit bytes (so that
// text decoded without line breaks stays a document of bounded lines);
// cut tells whether any was. False when it could not all be written.
bool writeshown(std::FILE* out, std::string_view text, bool& cut);
// What the user is told of a line cut so.
String cutlinemessage();
// The shown body (as shownbody gives it) written so, without a copy of the text.
bool writeshown(std::FILE* out, const MimeMessage& message, bool& cut);
