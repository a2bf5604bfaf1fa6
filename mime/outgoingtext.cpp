#include "mime/outgoingtext.h"

#include <cstdio>
#include <fstream>
#include <gmime/gmime.h>
#include <iterator>
#include <unistd.h>

#include "engine/localfiles.h"
#include "mime/charset.h"
#include "mime/gmimesetup.h"
#include "mime/headertext.h"

namespace {

std::string quotedprintable(const std::string& text)
{
    mimeoptions();
    GMimeStream* memory = g_mime_stream_mem_new();
    GMimeStream* filtered = g_mime_stream_filter_new(memory);
    GMimeFilter* encoder = g_mime_filter_basic_new(GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE, TRUE);
    g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), encoder);
    g_object_unref(encoder);
    g_mime_stream_write(filtered, text.data(), text.size());
    g_mime_stream_flush(filtered);
    g_object_unref(filtered);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    std::string out(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(memory);
    return out;
}

}

OutgoingText::OutgoingText(const String& textfile, const String& subject)
{
    std::ifstream in(textfile.str(), std::ios::binary);
    m_readable = static_cast<bool>(in);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_readable = m_readable && !in.bad();
    m_ascii = isascii(bytes) && isascii(subject);
    m_text = m_ascii ? std::move(bytes) : toutf8(bytes, "");
    if (!m_ascii)
        unixlines(m_text);
    m_subject = m_ascii ? subject : String(toutf8(subject.str(), ""));
}

String OutgoingText::subject() const
{
    return m_ascii ? m_subject : encodedheader(m_subject);
}

std::vector<String> OutgoingText::mimeheaders(bool eightbit) const
{
    if (m_ascii)
        return {};
    return {"MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
            String("Content-Transfer-Encoding: ") + (eightbit ? "8bit" : "quoted-printable")};
}

String OutgoingText::bodyfile(bool eightbit) const
{
    if (!m_readable)
        return String();
    String name = tempname();
    if (name.empty())
        return name;
    std::string body = m_ascii || eightbit ? m_text : quotedprintable(m_text);
    std::FILE* out = std::fopen(name.text(), "wb");
    bool written = out && std::fwrite(body.data(), 1, body.size(), out) == body.size();
    if (out && std::fclose(out) != 0)
        written = false;
    if (!written) {
        removetemporary(name);
        return String();
    }
    return name;
}
