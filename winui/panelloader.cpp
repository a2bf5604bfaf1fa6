#include "winui/panelloader.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "winui/qtstring.h"

namespace {

// A screen or two goes in at once; each later part keeps the event loop
// only briefly.
constexpr std::size_t firstpart = 16384;
constexpr std::size_t laterpart = 262144;
// How far past a part's size a line break is looked for before the part is
// cut inside a line.
constexpr std::size_t slack = 4096;

bool continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Keeps a cut out of a UTF-8 sequence and out of a CR LF pair.
std::size_t mendcut(const std::string& bytes, std::size_t cut)
{
    while (cut > 0 && cut < bytes.size() && continuation(bytes[cut]))
        --cut;
    if (cut > 0 && cut < bytes.size() && bytes[cut - 1] == '\r' && bytes[cut] == '\n')
        --cut;
    return cut;
}

// Where the view is, told by the text rather than by lines, so that it stays
// on the same text while parts come and go around it.
struct ViewPlace {
    int position;
    int lineinblock;
};

ViewPlace viewplace(QPlainTextEdit* panel)
{
    QTextBlock top = panel->cursorForPosition(QPoint(0, 0)).block();
    return {top.position(), panel->verticalScrollBar()->value() - top.firstLineNumber()};
}

void restoreview(QPlainTextEdit* panel, ViewPlace place, int shift)
{
    int at = std::max(0, place.position + shift);
    QTextBlock top = panel->document()->findBlock(at);
    if (top.isValid())
        panel->verticalScrollBar()->setValue(top.firstLineNumber() + std::max(0, place.lineinblock));
}

}

PanelLoader::PanelLoader(QPlainTextEdit* panel) : QObject(panel), m_panel(panel)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &PanelLoader::fill);
    connect(panel->verticalScrollBar(), &QScrollBar::valueChanged, this, &PanelLoader::scrolled);
    panel->installEventFilter(this);
}

void PanelLoader::stop()
{
    m_timer.stop();
    m_source = TextSource();
    m_pieces.clear();
}

void PanelLoader::load(String text)
{
    stop();
    m_source = TextSource(std::move(text));
    m_latin1 = false;
    showfrom(0);
}

bool PanelLoader::loadfile(const String& file)
{
    TextSource opened;
    if (!opened.openfile(file))
        return false;
    stop();
    m_source = std::move(opened);
    m_latin1 = false;
    showfrom(0);
    return true;
}

QString PanelLoader::convert(const std::string& bytes)
{
    QString shown;
    if (m_latin1) {
        shown = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
        bool utf8 = true;
        shown = toqt(bytes, utf8);
        if (!utf8) {
            m_latin1 = true;
            m_redo = true;
        }
    }
    return shown;
}

PanelLoader::Piece PanelLoader::after(std::uint64_t at, std::size_t size, QString& text)
{
    std::string bytes = m_source.read(at, size + slack);
    std::size_t cut = bytes.size();
    if (bytes.size() > size) {
        std::size_t lf = bytes.find('\n', size - 1);
        cut = lf != std::string::npos ? lf + 1 : mendcut(bytes, size);
    }
    bytes.resize(cut);
    text = convert(bytes);
    return {at, at + cut, static_cast<int>(text.size())};
}

PanelLoader::Piece PanelLoader::before(std::uint64_t end, std::size_t size, QString& text)
{
    std::uint64_t start = end > size + slack ? end - size - slack : 0;
    std::string bytes = m_source.read(start, static_cast<std::size_t>(end - start));
    std::size_t cut = 0;
    if (start > 0) {
        std::size_t lf = bytes.find('\n');
        cut = lf != std::string::npos && lf < slack ? lf + 1 : mendcut(bytes, slack);
        if (cut > 0 && cut < bytes.size() && bytes[cut - 1] == '\r')
            cut = std::min(bytes.size(), cut + 1);
    }
    text = convert(bytes.substr(cut));
    return {start + cut, end, static_cast<int>(text.size())};
}

void PanelLoader::showfrom(std::uint64_t at)
{
    m_timer.stop();
    m_pieces.clear();
    m_redo = false;
    QString text;
    Piece first = after(at, firstpart, text);
    m_adjusting = true;
    // A read-only panel has nothing to undo; the parts would only fill the undo stack.
    m_panel->document()->setUndoRedoEnabled(false);
    m_panel->setPlainText(text);
    m_pieces.push_back(first);
    QTextCursor start = m_panel->textCursor();
    start.movePosition(QTextCursor::Start);
    m_panel->setTextCursor(start);
    m_panel->ensureCursorVisible();
    m_adjusting = false;
    if (last() < length())
        m_timer.start();
}

void PanelLoader::showend()
{
    m_timer.stop();
    m_pieces.clear();
    m_redo = false;
    QString text;
    Piece end = before(length(), laterpart, text);
    if (m_redo) {
        m_redo = false;
        end = before(length(), laterpart, text);
    }
    m_adjusting = true;
    m_panel->setPlainText(text);
    m_pieces.push_back(end);
    m_adjusting = false;
}

void PanelLoader::fill()
{
    if (heldbytes() >= windowbytes / 2 || !append())
        m_timer.stop();
}

bool PanelLoader::append()
{
    if (m_pieces.empty() || last() >= length())
        return false;
    QString text;
    Piece next = after(last(), laterpart, text);
    m_adjusting = true;
    if (m_redo)
        reread();
    QTextCursor end(m_panel->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    m_pieces.push_back(next);
    trimfront();
    m_adjusting = false;
    return true;
}

bool PanelLoader::prepend()
{
    if (m_pieces.empty() || first() == 0)
        return false;
    QString text;
    Piece next = before(first(), laterpart, text);
    m_adjusting = true;
    if (m_redo)
        reread();
    ViewPlace place = viewplace(m_panel);
    QTextCursor start(m_panel->document());
    start.insertText(text);
    m_pieces.push_front(next);
    restoreview(m_panel, place, next.chars);
    trimback();
    m_adjusting = false;
    return true;
}

void PanelLoader::reread()
{
    m_redo = false;
    // The same bytes as Latin-1 have the same line breaks: the view keeps
    // its line.
    QTextBlock top = m_panel->cursorForPosition(QPoint(0, 0)).block();
    int topblock = top.blockNumber();
    int lineinblock = m_panel->verticalScrollBar()->value() - top.firstLineNumber();
    QString whole;
    for (Piece& piece : m_pieces) {
        QString text = convert(m_source.read(piece.begin, static_cast<std::size_t>(piece.end - piece.begin)));
        piece.chars = static_cast<int>(text.size());
        whole += text;
    }
    m_panel->setPlainText(whole);
    QTextBlock again = m_panel->document()->findBlockByNumber(topblock);
    if (again.isValid())
        m_panel->verticalScrollBar()->setValue(again.firstLineNumber() + std::max(0, lineinblock));
}

void PanelLoader::trimfront()
{
    while (heldbytes() > windowbytes && m_pieces.size() > 1) {
        ViewPlace place = viewplace(m_panel);
        int chars = m_pieces.front().chars;
        QTextCursor cut(m_panel->document());
        cut.setPosition(chars, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        m_pieces.pop_front();
        restoreview(m_panel, place, -chars);
    }
}

void PanelLoader::trimback()
{
    while (heldbytes() > windowbytes && m_pieces.size() > 1) {
        QTextCursor cut(m_panel->document());
        cut.movePosition(QTextCursor::End);
        cut.setPosition(cut.position() - m_pieces.back().chars, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        m_pieces.pop_back();
    }
}

void PanelLoader::scrolled()
{
    if (m_adjusting || m_pieces.empty())
        return;
    QScrollBar* bar = m_panel->verticalScrollBar();
    int near = 2 * std::max(1, bar->pageStep());
    if (bar->value() >= bar->maximum() - near)
        append();
    else if (bar->value() <= near)
        prepend();
}

bool PanelLoader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_panel || event->type() != QEvent::KeyPress || m_pieces.empty())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::ControlModifier || (key->key() != Qt::Key_Home && key->key() != Qt::Key_End))
        return false;
    // A read-only panel takes these keys for nothing; here they go to the
    // very start or end of the text, not of the part held.
    bool home = key->key() == Qt::Key_Home;
    if (home && first() > 0)
        showfrom(0);
    else if (!home && last() < length())
        showend();
    QTextCursor at = m_panel->textCursor();
    at.movePosition(home ? QTextCursor::Start : QTextCursor::End);
    m_panel->setTextCursor(at);
    m_panel->verticalScrollBar()->triggerAction(home ? QAbstractSlider::SliderToMinimum
                                                     : QAbstractSlider::SliderToMaximum);
    return true;
}
