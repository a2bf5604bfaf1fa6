#include "viewers/viewer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Every line feed becomes CR LF, in place: the text grows once and each run
// of bytes between line feeds moves once, from the end backwards.
String crlf(std::string text)
{
    auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (feeds == 0)
        return String(std::move(text));
    std::size_t end = text.size();
    text.resize(end + feeds);
    char* bytes = text.data();
    std::size_t to = text.size();
    while (feeds > 0) {
        const void* found = ::memrchr(bytes, '\n', end);
        std::size_t feed = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
        std::size_t run = end - feed;
        to -= run;
        std::memmove(bytes + to, bytes + feed, run);
        bytes[--to] = '\r';
        end = feed;
        --feeds;
    }
    return String(std::move(text));
}

// The whole file in large reads; false when it cannot be opened or read.
// The room reserved for a CR before every byte costs no memory until used.
bool readwhole(const String& file, std::string& bytes)
{
    int fd = ::open(file.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    std::size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    bytes.reserve(2 * size + 2);
    bytes.resize(size + 1);
    std::size_t have = 0;
    bool ok = true;
    for (;;) {
        // One byte of room beyond the expected size shows whether the file grew.
        if (have == bytes.size())
            bytes.resize(bytes.size() + 65536);
        ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(have);
    return ok;
}

}

TextViewer::TextViewer(const String& file, Node* document) : Viewer(document), m_file(file)
{
    display(text());
    m_shown = 0;
    m_total = 1;
}

String TextViewer::text() const
{
    std::string bytes;
    if (!readwhole(m_file, bytes)) {
        cannotopen();
        return String();
    }
    if (!bytes.empty())
        bytes.pop_back();
    return crlf(std::move(bytes));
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
    display(text());
    m_shown = 0;
    m_total = 1;
}

String RtfViewer::text() const
{
    std::ifstream in(m_file.str(), std::ios::binary);
    String text;
    if (!in) {
        cannotopen();
        return text;
    }
    RtfReader reader(in);
    while (in) {
        text += reader.nextline();
        text += "\r\n";
    }
    return text;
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

std::unique_ptr<Viewer> makeviewer(int kind, const String& file, Node* document)
{
    switch (kind) {
    case 1: return std::make_unique<TextViewer>(file, document);
    case 2: return std::make_unique<RtfViewer>(file, document);
    default: return std::make_unique<NoViewer>(kind, document);
    }
}
