#include "winui/panelloader.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <string_view>

#include "winui/qtstring.h"

namespace {

// A screen or two goes in at once; each later part keeps the event loop
// only briefly.
constexpr std::size_t firstpart = 16384;
constexpr std::size_t laterpart = 262144;

}

PanelLoader::PanelLoader(QPlainTextEdit* panel) : QObject(panel), m_panel(panel)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &PanelLoader::more);
}

void PanelLoader::stop()
{
    m_timer.stop();
    m_text = std::string();
    m_done = 0;
}

void PanelLoader::load(String text)
{
    stop();
    m_text = std::move(text.str());
    m_latin1 = false;
    // A read-only panel has nothing to undo; the parts would only fill the undo stack.
    m_panel->document()->setUndoRedoEnabled(false);
    begin();
}

void PanelLoader::begin()
{
    m_done = 0;
    m_panel->setPlainText(take(firstpart));
    QTextCursor start = m_panel->textCursor();
    start.movePosition(QTextCursor::Start);
    m_panel->setTextCursor(start);
    m_panel->ensureCursorVisible();
    if (m_done < m_text.size())
        m_timer.start();
    else
        stop();
}

QString PanelLoader::take(std::size_t size)
{
    std::size_t end = m_text.size();
    if (end - m_done > size) {
        // Parts end where a line break begins, so no character is cut in two.
        std::size_t feed = m_text.find('\n', m_done + size);
        if (feed != std::string::npos)
            end = feed;
    }
    std::string_view bytes = std::string_view(m_text).substr(m_done, end - m_done);
    m_done = end;
    QString shown;
    if (m_latin1) {
        shown = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
        bool utf8 = true;
        shown = toqt(bytes, utf8);
        m_latin1 = !utf8;
    }
    return shown;
}

void PanelLoader::more()
{
    bool wasutf8 = !m_latin1;
    QString part = take(laterpart);
    if (wasutf8 && m_latin1) {
        begin();
        return;
    }
    QTextCursor end(m_panel->document());
    end.movePosition(QTextCursor::End);
    end.insertText(part);
    if (m_done >= m_text.size())
        stop();
}
