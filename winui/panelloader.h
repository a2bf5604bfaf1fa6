#pragma once

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <string>

#include "engine/string.h"

class QPlainTextEdit;

// Fills a text panel with a long text a part at a time: the first screen
// shows at once and the window answers the mouse while the rest goes in
// from the event loop. What the panel holds in the end is what one
// conversion of the whole text would give.
class PanelLoader final : public QObject {
    Q_OBJECT
public:
    explicit PanelLoader(QPlainTextEdit* panel);

    // Replaces the panel's text (lines separated by line feeds) and puts the caret at its start.
    void load(String text);
    // Forgets what is left to load: the panel is cleared or gets another text.
    void stop();
    bool loading() const { return m_timer.isActive(); }

private:
    // Shows the text's first part, caret at its start, and loads the rest later.
    void begin();
    // Appends the next part.
    void more();
    // The next part of about size bytes, converted for the panel.
    QString take(std::size_t size);

    QPlainTextEdit* m_panel;
    std::string m_text;
    std::size_t m_done = 0;
    // Bytes that are not UTF-8 show the whole text as Latin-1; found in a
    // later part, they start the panel again from the first byte.
    bool m_latin1 = false;
    QTimer m_timer;
};
