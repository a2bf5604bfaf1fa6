#include "mime/mimemessage.h"

#include <algorithm>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

#include "mime/charset.h"
#include "mime/gmimesetup.h"
#include "mime/headertext.h"
#include "mime/htmltext.h"
#include "mime/rangestream.h"

namespace {

// A header's value unfolded and decoded; empty when the object has none.
String headervalue(GMimeObject* object, const char* name)
{
    GMimeHeader* header = g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
    if (!raw)
        return String();
    std::string unfolded;
    for (const char* c = raw; *c; ++c)
        if (*c != '\r' && *c != '\n')
            unfolded += *c;
    std::size_t start = unfolded.find_first_not_of(" \t");
    std::size_t end = unfolded.find_last_not_of(" \t");
    return decodedheader(start == std::string::npos ? std::string_view() :
                                                      std::string_view(unfolded).substr(start, end - start + 1));
}

String cleanname(const char* name)
{
    std::string out(name ? name : "");
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return String(std::move(out));
}

String mimetype(GMimeObject* object)
{
    GMimeContentType* type = g_mime_object_get_content_type(object);
    char* text = type ? g_mime_content_type_get_mime_type(type) : nullptr;
    String out = String(text ? text : "application/octet-stream").lower();
    g_free(text);
    return out;
}

bool istype(GMimeObject* object, const char* type, const char* subtype)
{
    GMimeContentType* content = g_mime_object_get_content_type(object);
    return content && g_mime_content_type_is_type(content, type, subtype);
}

bool attached(GMimeObject* object)
{
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

// The part's content decoded into out, at most limit bytes of its encoded
// form; false when it had more.
bool decodedcontent(GMimePart* part, std::size_t limit, std::string& out)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return true;
    GMimeStream* source = g_mime_data_wrapper_get_stream(content);
    gint64 length = g_mime_stream_length(source);
    bool whole = length < 0 || static_cast<std::size_t>(length) <= limit;
    GMimeDataWrapper* reader = content;
    if (!whole) {
        GMimeStream* head = g_mime_stream_substream(source, source->bound_start,
                                                    source->bound_start + static_cast<gint64>(limit));
        reader = g_mime_data_wrapper_new_with_stream(head, g_mime_data_wrapper_get_encoding(content));
        g_object_unref(head);
    }
    GMimeStream* memory = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(reader, memory);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    out.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(memory);
    if (reader != content)
        g_object_unref(reader);
    return whole;
}

// The bytes a base64 part of length encoded bytes decodes to, within a
// line's worth: its lines are as long as its first one (76 characters as a
// rule, ended by LF or CR LF) but for the last.
std::int64_t base64size(GMimeStream* source, gint64 length)
{
    char head[1024];
    GMimeStream* probe = g_mime_stream_substream(source, source->bound_start, source->bound_end);
    ssize_t got = g_mime_stream_read(probe, head, sizeof head);
    g_object_unref(probe);
    std::string_view first(head, got > 0 ? static_cast<std::size_t>(got) : 0);
    std::size_t feed = first.find('\n');
    std::int64_t line = 77;
    std::int64_t characters = 76;
    if (feed != std::string_view::npos && feed > 0) {
        line = static_cast<std::int64_t>(feed + 1);
        characters = static_cast<std::int64_t>(first[feed - 1] == '\r' ? feed - 1 : feed);
    }
    return length / line * characters * 3 / 4 + (length % line) * 3 / 4;
}

// The bytes the part decodes to: counted for a part of moderate size,
// estimated from its encoded length for a large one, which is not read.
std::int64_t decodedsize(GMimePart* part)
{
    constexpr gint64 counted = 4 * 1024 * 1024;
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return 0;
    gint64 length = g_mime_stream_length(g_mime_data_wrapper_get_stream(content));
    if (length >= 0 && length > counted) {
        GMimeContentEncoding encoding = g_mime_data_wrapper_get_encoding(content);
        return encoding == GMIME_CONTENT_ENCODING_BASE64 ?
                   base64size(g_mime_data_wrapper_get_stream(content), length) :
                   length;
    }
    GMimeStream* null = g_mime_stream_null_new();
    g_mime_data_wrapper_write_to_stream(content, null);
    auto written = static_cast<std::int64_t>(GMIME_STREAM_NULL(null)->written);
    g_object_unref(null);
    return written;
}

// Writes through a stream on the descriptor, which is closed afterwards: a
// failed close is a failed write.
template <class Write> bool writeall(int descriptor, Write write)
{
    GMimeStream* to = g_mime_stream_fs_new(descriptor);
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(to), FALSE);
    bool ok = write(to) >= 0 && g_mime_stream_flush(to) == 0;
    g_object_unref(to);
    return ::close(descriptor) == 0 && ok;
}

int openforwriting(const String& path)
{
    return ::open(path.text(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}

// Goes through a message's parts once, building its text and its list of
// attachments.
class MimeWalk {
public:
    explicit MimeWalk(MimeMessage& into) : m_into(into) {}

    // body: the part stands for the text of its message, so an HTML part
    // there is reduced to text rather than listed.
    void object(GMimeObject* object, int depth, bool body)
    {
        if (!object)
            return;
        if (depth > MimeMessage::depthlimit) {
            if (!m_toodeep)
                line("[Parts nested deeper than this are not shown.]");
            m_toodeep = true;
            return;
        }
        if (GMIME_IS_MULTIPART(object))
            multipart(GMIME_MULTIPART(object), depth, body);
        else if (GMIME_IS_MESSAGE_PART(object))
            message(GMIME_MESSAGE_PART(object), depth);
        else if (GMIME_IS_PART(object))
            part(GMIME_PART(object), body);
    }

private:
    void multipart(GMimeMultipart* multipart, int depth, bool body)
    {
        int count = g_mime_multipart_get_count(multipart);
        if (istype(GMIME_OBJECT(multipart), "multipart", "alternative") && count > 0) {
            // The plain part when there is one, else the last (the richest).
            GMimeObject* chosen = g_mime_multipart_get_part(multipart, count - 1);
            for (int i = 0; i < count; ++i) {
                GMimeObject* one = g_mime_multipart_get_part(multipart, i);
                if (istype(one, "text", "plain") && !attached(one)) {
                    chosen = one;
                    break;
                }
            }
            object(chosen, depth + 1, body);
            return;
        }
        for (int i = 0; i < count; ++i)
            object(g_mime_multipart_get_part(multipart, i), depth + 1, body && i == 0);
    }

    void message(GMimeMessagePart* part, int depth)
    {
        GMimeMessage* inner = g_mime_message_part_get_message(part);
        list(GMIME_OBJECT(part), inner ? headervalue(GMIME_OBJECT(inner), "Subject") : String());
        if (!inner)
            return;
        endline();
        if (!m_into.m_text.empty())
            line("");
        line("----- Attached message -----");
        for (const char* name : {"From", "Date", "Subject"}) {
            String value = headervalue(GMIME_OBJECT(inner), name);
            if (!value.empty())
                line(std::string(name) + ": " + value.str());
        }
        line("");
        object(g_mime_message_get_mime_part(inner), depth + 1, true);
    }

    void part(GMimePart* part, bool body)
    {
        GMimeObject* object = GMIME_OBJECT(part);
        bool plain = istype(object, "text", "plain");
        bool html = istype(object, "text", "html");
        if (attached(object) || !(plain || (html && body))) {
            list(object, cleanname(g_mime_part_get_filename(part)));
            return;
        }
        std::string bytes;
        bool whole = decodedcontent(part, MimeMessage::textlimit, bytes);
        GMimeContentType* type = g_mime_object_get_content_type(object);
        const char* charset = type ? g_mime_content_type_get_parameter(type, "charset") : nullptr;
        std::string text = toutf8(std::move(bytes), charset ? charset : "");
        unixlines(text);
        if (html)
            text = htmltext(text);
        endline();
        const std::string& sofar = m_into.m_text;
        if (!sofar.empty() && !text.empty() && !sofar.ends_with("\n\n"))
            line("");
        // A long text is most of the memory in use: the first is not copied.
        if (m_into.m_text.empty())
            m_into.m_text = std::move(text);
        else
            m_into.m_text += text;
        endline();
        if (!whole) {
            endline();
            line("[The rest of this text, beyond " + std::to_string(MimeMessage::textlimit / (1024 * 1024)) +
                 " MB, is not shown.]");
        }
    }

    void list(GMimeObject* object, const String& name)
    {
        MimeAttachment row;
        row.name = name;
        row.type = mimetype(object);
        if (GMIME_IS_PART(object)) {
            row.size = decodedsize(GMIME_PART(object));
        } else {
            // An attached message counts as the message it holds.
            GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
            GMimeStream* null = g_mime_stream_null_new();
            if (inner)
                g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, null);
            row.size = static_cast<std::int64_t>(GMIME_STREAM_NULL(null)->written);
            g_object_unref(null);
        }
        g_object_ref(object);
        m_into.m_parts.push_back(object);
        m_into.m_attachments.push_back(std::move(row));
    }

    void endline()
    {
        if (!m_into.m_text.empty() && m_into.m_text.back() != '\n')
            m_into.m_text += '\n';
    }

    void line(const std::string& text)
    {
        endline();
        m_into.m_text += text;
        m_into.m_text += '\n';
    }

    MimeMessage& m_into;
    bool m_toodeep = false;
};

std::unique_ptr<MimeMessage> MimeMessage::read(const String& path, std::int64_t start, std::int64_t end)
{
    mimeoptions();
    GMimeStream* stream = rangestream(path, start, end);
    if (!stream)
        return nullptr;
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    // The parts refer to their place in the file instead of holding copies.
    g_mime_parser_set_persist_stream(parser, TRUE);
    GMimeMessage* message = g_mime_parser_construct_message(parser, mimeoptions());
    g_object_unref(parser);
    std::unique_ptr<MimeMessage> made(new MimeMessage(message, stream));
    MimeWalk(*made).object(message ? g_mime_message_get_mime_part(message) : nullptr, 0, true);
    return made;
}

MimeMessage::MimeMessage(GMimeMessage* message, GMimeStream* stream) : m_message(message), m_stream(stream) {}

MimeMessage::~MimeMessage()
{
    for (GMimeObject* part : m_parts)
        g_object_unref(part);
    if (m_message)
        g_object_unref(m_message);
    g_object_unref(m_stream);
}

String MimeMessage::header(const char* name) const
{
    return m_message ? headervalue(GMIME_OBJECT(m_message), name) : String();
}

bool MimeMessage::saveattachment(std::size_t index, const String& path) const
{
    if (index >= m_parts.size())
        return false;
    int descriptor = openforwriting(path);
    if (descriptor < 0)
        return false;
    GMimeObject* part = m_parts[index];
    if (GMIME_IS_PART(part)) {
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
        if (!content)
            return ::close(descriptor) == 0;
        return writeall(descriptor, [&](GMimeStream* to) { return g_mime_data_wrapper_write_to_stream(content, to); });
    }
    // An attached message is saved as a message, its own header first.
    GMimeMessage* inner = GMIME_IS_MESSAGE_PART(part) ? g_mime_message_part_get_message(GMIME_MESSAGE_PART(part)) : nullptr;
    GMimeObject* whole = inner ? GMIME_OBJECT(inner) : part;
    return writeall(descriptor, [&](GMimeStream* to) { return g_mime_object_write_to_stream(whole, nullptr, to); });
}

bool MimeMessage::saveraw(const String& path) const
{
    int descriptor = openforwriting(path);
    return descriptor >= 0 && writeall(descriptor, [&](GMimeStream* to) {
               g_mime_stream_reset(m_stream);
               return g_mime_stream_write_to_stream(m_stream, to);
           });
}

String attachmentrow(std::size_t index, const MimeAttachment& attachment)
{
    std::int64_t size = attachment.size;
    std::string amount = size < 1024          ? std::to_string(size) + (size == 1 ? " byte" : " bytes") :
                         size < 1024 * 1024   ? std::to_string((size + 512) / 1024) + " KB" :
                                                std::to_string(size / (1024 * 1024)) + "." +
                                                    std::to_string(size % (1024 * 1024) * 10 / (1024 * 1024)) + " MB";
    String name = attachment.name.empty() ? String("(no name)") : attachment.name;
    return " " + String(std::to_string(index + 1)) + "  " + name + "  " + attachment.type + "  " + String(amount);
}

namespace {

// The block below the text: an empty line, "Attachments:" and the rows.
std::string rowsblock(const MimeMessage& message)
{
    const auto& rows = message.attachments();
    if (rows.empty())
        return std::string();
    const std::string& text = message.text();
    std::string out = !text.empty() && text.back() != '\n' ? "\n" : "";
    out += "\nAttachments:\n";
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += attachmentrow(i, rows[i]).str() + '\n';
    return out;
}

}

std::string shownbody(const MimeMessage& message)
{
    return message.text() + rowsblock(message);
}

bool writeshown(std::FILE* out, const MimeMessage& message, bool& cut)
{
    bool rowscut = false;
    bool written = writeshown(out, message.text(), cut) && writeshown(out, rowsblock(message), rowscut);
    cut = cut || rowscut;
    return written;
}

bool writeshown(std::FILE* out, std::string_view text, bool& cut)
{
    cut = false;
    while (!text.empty()) {
        std::size_t feed = text.find('\n');
        std::size_t length = feed == std::string_view::npos ? text.size() : feed;
        std::size_t kept = std::min(length, String::linelimit);
        cut = cut || kept < length;
        if (std::fwrite(text.data(), 1, kept, out) != kept)
            return false;
        if (feed == std::string_view::npos)
            break;
        if (std::fputc('\n', out) == EOF)
            return false;
        text.remove_prefix(feed + 1);
    }
    return true;
}

String cutlinemessage()
{
    return "A line of the message is longer than " + std::to_string(String::linelimit / (1024 * 1024)) +
           " MB; it is shown cut there.";
}
