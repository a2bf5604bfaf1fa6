#include "winui/panelfind.h"

#include <QInputDialog>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>

#include "engine/frontend.h"
#include "winui/qtstring.h"

PanelFind::PanelFind(QPlainTextEdit* panel) : QObject(panel), m_panel(panel)
{
    auto bind = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, m_panel);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence::Find, [this] { ask(); });
    bind(QKeySequence(Qt::Key_F3), [this] { next(); });
    bind(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { previous(); });
    // A new document has matches of its own, if any.
    connect(m_panel, &QPlainTextEdit::textChanged, this, [this] { m_panel->setExtraSelections({}); });
}

void PanelFind::settext(const QString& text)
{
    m_text = text;
    highlight();
}

void PanelFind::ask()
{
    bool ok = false;
    QString text = QInputDialog::getText(m_panel, QStringLiteral("Find"), QStringLiteral("Find in the document:"),
                                         QLineEdit::Normal, m_text, &ok);
    // F3 goes on from here: the keys are the panel's.
    m_panel->setFocus();
    if (!ok || text.isEmpty())
        return;
    settext(text);
    next();
}

bool PanelFind::next()
{
    return step(false);
}

bool PanelFind::previous()
{
    return step(true);
}

bool PanelFind::step(bool back)
{
    if (m_text.isEmpty()) {
        ask();
        return !m_text.isEmpty() && m_panel->textCursor().hasSelection();
    }
    QTextDocument::FindFlags flags = back ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument* doc = m_panel->document();
    QTextCursor found = doc->find(m_text, m_panel->textCursor(), flags);
    if (found.isNull()) {
        // Round past the end (or the start) once.
        QTextCursor from(doc);
        if (back)
            from.movePosition(QTextCursor::End);
        found = doc->find(m_text, from, flags);
    }
    if (found.isNull()) {
        frontend().setstatus(fromqt("Not found: " + m_text));
        return false;
    }
    m_panel->setTextCursor(found);
    m_panel->ensureCursorVisible();
    highlight();
    return true;
}

void PanelFind::highlight()
{
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* doc = m_panel->document();
    QTextCharFormat format;
    format.setBackground(QColor(255, 230, 80));
    for (QTextCursor c = doc->find(m_text, 0); !m_text.isEmpty() && !c.isNull(); c = doc->find(m_text, c)) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = c;
        mark.format = format;
        marks.append(mark);
    }
    // Set after the search: setting them is no change of the text.
    m_panel->blockSignals(true);
    m_panel->setExtraSelections(marks);
    m_panel->blockSignals(false);
}
