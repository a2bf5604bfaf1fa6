#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "engine/string.h"
#include "winui/textsource.h"

class QPlainTextEdit;

// Shows a window of a long text in a text panel: the first screen at once,
// then parts from the event loop up to a bounded amount; scrolling near
// either end of what is held reads the next part there and lets go of the
// far end, and Ctrl+Home and Ctrl+End go to the text's very start and end.
// So a document of any size costs the panel about the same memory. Bytes
// that are not UTF-8 anywhere in what was read show all of it as Latin-1.
class PanelLoader final : public QObject {
    Q_OBJECT
public:
    explicit PanelLoader(QPlainTextEdit* panel);

    // Replaces the panel's text (lines separated by line feeds), caret at its start.
    void load(String text);
    // The same for a plain text's local file, shown without its last byte;
    // false when it cannot be read, and the panel is left alone.
    bool loadfile(const String& file);
    // Forgets the text: the panel is cleared or gets another text.
    void stop();
    bool loading() const { return m_timer.isActive(); }
    // The bytes of the text the panel holds now: [first, last).
    std::uint64_t first() const { return m_pieces.empty() ? 0 : m_pieces.front().begin; }
    std::uint64_t last() const { return m_pieces.empty() ? 0 : m_pieces.back().end; }
    std::uint64_t length() const { return m_source.length(); }

    // The panel holds at most about this many bytes of the text.
    static constexpr std::size_t windowbytes = 1 << 20;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A run of the text's bytes as it stands in the panel.
    struct Piece {
        std::uint64_t begin;
        std::uint64_t end;
        int chars;
    };

    // Shows the text from byte at on, caret at its start.
    void showfrom(std::uint64_t at);
    // Shows the text's last part, caret at its end.
    void showend();
    // The part after what is held, or before it; false at the text's edge.
    bool append();
    bool prepend();
    // Fills the window up after a start, from the event loop.
    void fill();
    // Reads more when the view comes near an end of what is held.
    void scrolled();
    // The part of about size bytes from at on, or ending at end, cut where
    // a line begins when a line break is near.
    Piece after(std::uint64_t at, std::size_t size, QString& text);
    Piece before(std::uint64_t end, std::size_t size, QString& text);
    QString convert(const std::string& bytes);
    // What is held was shown as UTF-8 and is read again as Latin-1.
    void reread();
    std::uint64_t heldbytes() const { return last() - first(); }
    // Lets go of pieces at one end until the window is within its bound.
    void trimfront();
    void trimback();

    QPlainTextEdit* m_panel;
    TextSource m_source;
    std::deque<Piece> m_pieces;
    bool m_latin1 = false;
    // Set when a part showed bytes that are not UTF-8: the window is read again.
    bool m_redo = false;
    bool m_adjusting = false;
    QTimer m_timer;
};
