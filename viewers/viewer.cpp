#include "viewers/viewer.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "viewers/rtf.h"

int Viewer::percent() const
{
    return m_total == 0 ? 0 : static_cast<int>(std::uint64_t(m_shown) * 100 / m_total);
}

void Viewer::display(String text)
{
    if (Window* w = m_document->window()) {
        w->setdocument(m_document);
        w->settext(std::move(text));
    }
}

namespace {

void cannotopen()
{
    reportnow("Could not open local file to view.");
    debug("Could not open local file to view.");
}

// Appends bytes to text with a CR before every line feed.
void appendcrlf(std::string& text, std::string_view bytes)
{
    for (;;) {
        std::size_t feed = bytes.find('\n');
        if (feed == std::string_view::npos) {
            text += bytes;
            return;
        }
        text.append(bytes.data(), feed);
        text += "\r\n";
        bytes.remove_prefix(feed + 1);
    }
}

// Every line feed becomes CR LF.
String crlf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    appendcrlf(out, text);
    return String(std::move(out));
}

// The file's text converted as it is read, in large blocks, without its last
// byte (the final line feed); false when it cannot be opened or read.
bool readcrlf(const String& file, std::string& text)
{
    int fd = ::open(file.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // Room for a CR before every byte costs no memory until it is used.
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        text.reserve(2 * static_cast<std::size_t>(st.st_size));
    constexpr std::size_t blocksize = 1024 * 1024;
    std::unique_ptr<char[]> block(new char[blocksize]);
    char last = 0;
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, block.get(), blocksize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        appendcrlf(text, std::string_view(block.get(), static_cast<std::size_t>(n)));
        last = block[static_cast<std::size_t>(n) - 1];
    }
    ::close(fd);
    // The last byte goes, with the CR put before it when it was a line feed.
    if (!text.empty())
        text.resize(text.size() - (last == '\n' ? 2 : 1));
    return ok;
}

}

TextViewer::TextViewer(const String& file, Node* document) : Viewer(document), m_file(file)
{
    activate();
    m_shown = 0;
    m_total = 1;
}

void TextViewer::activate()
{
    // A window that takes the file itself spares the conversion to CR LF.
    if (Window* w = m_document->window()) {
        w->setdocument(m_document);
        if (w->showfile(m_file))
            return;
    }
    display(text());
}

String TextViewer::text() const
{
    std::string text;
    if (!readcrlf(m_file, text)) {
        cannotopen();
        return String();
    }
    return String(std::move(text));
}

void TextViewer::measure()
{
    struct stat st {};
    m_total = ::stat(m_file.text(), &st) == 0 ? static_cast<std::uint32_t>(st.st_size) : 0;
}

int TextViewer::show()
{
    if (m_shown < m_total)
        return 1;
    m_shown = m_total;
    return 0;
}

RtfViewer::RtfViewer(const String& file, Node* document) : Viewer(document), m_file(file)
{
    activate();
    m_shown = 0;
    m_total = 1;
}

void RtfViewer::activate()
{
    std::ifstream in(m_file.str(), std::ios::binary);
    String text;
    std::vector<std::size_t> centred;
    if (!in) {
        cannotopen();
    } else {
        RtfReader reader(in);
        for (std::size_t line = 0; in; ++line) {
            text += reader.nextline();
            text += "\r\n";
            if (reader.centredline())
                centred.push_back(line);
        }
    }
    display(std::move(text));
    if (Window* w = m_document->window(); w && !centred.empty())
        w->centre(centred);
}

MemoryViewer::MemoryViewer(const String& text, Node* document) : Viewer(document), m_source(text)
{
    display(this->text());
    m_total = m_shown = static_cast<std::uint32_t>(text.length());
}

String MemoryViewer::text() const
{
    return crlf(m_source.str());
}

int MemoryViewer::percent() const
{
    // Nothing to show is all of it shown.
    return m_total == 0 ? 100 : Viewer::percent();
}

namespace {

String novertext(int kind)
{
    switch (kind) {
    case 3: return "a MSDOS binary";
    case 4: return "a Unix binary";
    case 5: return "a sound";
    case 6: return "a GIF (graphic)";
    case 7: return "a HMTL (hypertext)";
    case 8: return "a MIME (multi-media)";
    case 9:
        debug("Viewing an image file");
        return "an image";
    default: return "not a text";
    }
}

}

NoViewer::NoViewer(int kind, Node* document) : Viewer(document), m_kindtext(novertext(kind)) {}

int NoViewer::show()
{
    reportnow("This is " + m_kindtext + " file; you cannot view it.");
    return 0;
}

bool viewable(int kind)
{
    return kind == 1 || kind == 2;
}

std::unique_ptr<Viewer> makeviewer(int kind, const String& file, Node* document)
{
    switch (kind) {
    case 1: return std::make_unique<TextViewer>(file, document);
    case 2: return std::make_unique<RtfViewer>(file, document);
    default: return std::make_unique<NoViewer>(kind, document);
    }
}
