#pragma once

#include <QDialog>

class QPlainTextEdit;

// Help > Help: what the window offers, its parts, keys, menus and icon bar;
// the menus and keys are read from the action table, so the text names the
// commands as they are.
class WindowHelp final : public QDialog {
    Q_OBJECT
public:
    explicit WindowHelp(QWidget* parent);

    QPlainTextEdit* text() const { return m_text; }
    static QString helptext();

private:
    QPlainTextEdit* m_text;
};
