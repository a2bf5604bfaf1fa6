#include "viewers/viewer.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include "engine/debuglog.h"
#include "engine/frontend.h"
#include "engine/messages.h"
#include "engine/node.h"
#include "viewers/rtf.h"

int Viewer::percent() const
{
    return m_total == 0 ? 0 : static_cast<int>(std::uint64_t(m_shown) * 100 / m_total);
}

void Viewer::activate()
{
    display(String(m_text));
}

void Viewer::display(const String& text)
{
    m_text = text;
    if (Window* w = m_document->window()) {
        w->setdocument(m_document);
        w->settext(text);
    }
}

namespace {

void cannotopen()
{
    reportnow("Could not open local file to view.");
    debug("Could not open local file to view.");
}

// Every line feed becomes CR LF.
String crlf(std::string_view text)
{
    String out;
    out.str().reserve(text.size() + text.size() / 32);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}

TextViewer::TextViewer(const String& file, Node* document) : Viewer(document), m_file(file)
{
    std::ifstream in(file.str(), std::ios::binary);
    String text;
    if (!in) {
        cannotopen();
    } else {
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!bytes.empty())
            bytes.pop_back();
        text = crlf(bytes);
    }
    display(text);
    m_shown = 0;
    m_total = 1;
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

RtfViewer::RtfViewer(const String& file, Node* document) : Viewer(document)
{
    std::ifstream in(file.str(), std::ios::binary);
    String text;
    if (!in) {
        cannotopen();
    } else {
        RtfReader reader(in);
        while (in) {
            text += reader.nextline();
            text += "\r\n";
        }
    }
    display(text);
    m_shown = 0;
    m_total = 1;
}

MemoryViewer::MemoryViewer(const String& text, Node* document) : Viewer(document)
{
    display(crlf(text.str()));
    m_total = m_shown = static_cast<std::uint32_t>(text.length());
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
