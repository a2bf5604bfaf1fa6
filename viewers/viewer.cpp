#include "viewers/viewer.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/charset.h"
#include "engine/debuglog.h"
#include "engine/dockind.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "viewers/rtf.h"

int Viewer::percent() const
{
    // Widened to 64 bits first, because m_shown * 100 no longer fits 32 bits from about 43 million
    // on.
    return m_total == 0 ? 0 : static_cast<int>(std::uint64_t(m_shown) * 100 / m_total);
}

void Viewer::display(String text)
{
    // A document without a window is no error: the text is dropped.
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

// The file's text, read in large blocks, without its last byte (the final
// line feed); false when it cannot be opened or read.
bool readtext(const String& file, std::string& text)
{
    int fd = ::open(file.text(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        text.reserve(static_cast<std::size_t>(st.st_size));
    constexpr std::size_t blocksize = 1024 * 1024;
    std::unique_ptr<char[]> block(new char[blocksize]);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, block.get(), blocksize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(block.get(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!text.empty())
        text.pop_back();
    return ok;
}

}

// The counters say 0 of 1 until measure has run, so show answers 1 and the document stays current.
TextViewer::TextViewer(const String& file, Node* document) : Viewer(document), m_file(file)
{
    activate();
    m_shown = 0;
    m_total = 1;
}

void TextViewer::activate()
{
    // A window that takes the file itself spares reading it whole here; a
    // text in another character set than UTF-8 is shown converted instead.
    if (Window* w = m_document->window()) {
        w->setdocument(m_document);
        if (filecharset(m_file.str()) == Charset::utf8 && w->showfile(m_file))
            return;
    }
    display(text());
}

String TextViewer::text() const
{
    std::string text;
    if (!readtext(m_file, text)) {
        cannotopen();
        return String();
    }
    Charset charset = filecharset(m_file.str());
    return String(charset == Charset::utf8 ? std::move(text) : decodetext(std::move(text), charset));
}

void TextViewer::measure()
{
    struct stat st {};
    // Counts the bytes in the file, not the longer converted text. A file that cannot be examined
    // counts as 0, and show then answers 0.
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
    BoldRuns bold;
    std::vector<std::size_t> centred;
    if (!in) {
        cannotopen();
    } else {
        RtfReader reader(in);
        for (std::size_t line = 0; in; ++line) {
            auto start = static_cast<std::size_t>(text.length());
            text += reader.nextline();
            text += '\n';
            for (const BoldRun& run : reader.boldruns())
                bold.push_back({start + run.start, run.length});
            if (reader.centredline())
                centred.push_back(line);
        }
    }
    if (Window* w = m_document->window()) {
        w->setdocument(m_document);
        w->setrichtext(std::move(text), bold);
        if (!centred.empty())
            w->centre(centred);
    }
}

MemoryViewer::MemoryViewer(const String& text, Node* document) : Viewer(document), m_source(text)
{
    // The parameter hides the method of the same name, hence this->. With both counters equal,
    // hasmore answers 0 and percent 100.
    display(this->text());
    m_total = m_shown = static_cast<std::uint32_t>(text.length());
}

String MemoryViewer::text() const
{
    return m_source;
}

int MemoryViewer::percent() const
{
    // Nothing to show is all of it shown.
    return m_total == 0 ? 100 : Viewer::percent();
}

NoViewer::NoViewer(int kind, Node* document) : Viewer(document), m_kindtext(kindunviewable(kind))
{
    if (kind == dockind::image)
        debug("Viewing an image file");
}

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
    case dockind::text: return std::make_unique<TextViewer>(file, document);
    case dockind::richtext: return std::make_unique<RtfViewer>(file, document);
    default: return std::make_unique<NoViewer>(kind, document);
    }
}
