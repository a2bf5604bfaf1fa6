#pragma once

#include <QObject>
#include <QString>

class QPlainTextEdit;

// Finding text in a list window's document panel: Ctrl+F asks for the text
// and finds it after the cursor, F3 and Shift+F3 find the next and the one
// before (round past either end); every match in the panel is highlighted
// and the one found is selected. Letters match whatever their case.
class PanelFind final : public QObject {
    Q_OBJECT
public:
    explicit PanelFind(QPlainTextEdit* panel);

    void settext(const QString& text);
    const QString& text() const { return m_text; }
    // False, saying so on the status line, when the text is nowhere.
    bool next();
    bool previous();

private:
    void ask();
    bool step(bool back);
    void highlight();

    QPlainTextEdit* m_panel;
    QString m_text;
};
