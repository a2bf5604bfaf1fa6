#include "winui/windowhelp.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "winui/about.h"
#include "winui/actions.h"

namespace {

const char* const introduction =
    "Each window shows one place: its list of items on top and, below the list, the text of the\n"
    "item you opened or the place's own information. Drag the bar between them to give either\n"
    "more room. Rows of mail folders, news threads and note lists show in columns; drag a\n"
    "column's edge in the header to widen it, and the width is kept for next time.\n"
    "\n"
    "Keys in the list: Up and Down move the highlight, Enter or a double-click opens the\n"
    "highlighted item, Esc or Alt+Left goes back up one level, Right opens and Left leaves.\n"
    "Tab moves the keys between the list and the text (a coloured line shows which has them);\n"
    "in the text the arrows and Page Up/Down scroll, Ctrl+Home and Ctrl+End go to its start and\n"
    "end, and Ctrl+C copies what you selected with the mouse. Ctrl+C with nothing selected, or\n"
    "Cancel in the Please Wait window, stops the work under way.\n"
    "\n"
    "Commands that the item shown cannot take are greyed out.\n";

QString plain(const char* text)
{
    QString shown = QString::fromUtf8(text);
    shown.remove(QLatin1Char('&'));
    return shown;
}

QString keys(const ActionDef& row)
{
    QStringList named;
    for (QKeyCombination key : row.keys)
        named.push_back(QKeySequence(key).toString(QKeySequence::NativeText));
    return named.join(QStringLiteral(", "));
}

const char* popupname(Place place)
{
    switch (place) {
    case Place::file:
    case Place::fileopen:
        return "File";
    case Place::edit:
        return "Edit";
    case Place::object:
        return "Object";
    case Place::locations:
        return "Locations";
    case Place::people:
        return "People";
    case Place::view:
        return "View";
    case Place::window:
        return "Window";
    case Place::help:
        return "Help";
    case Place::keys:
    case Place::bar:
        break;
    }
    return nullptr;
}

}

QString WindowHelp::helptext()
{
    QString text = QString::fromUtf8(introduction);
    const char* popup = nullptr;
    for (const ActionDef& row : actiontable()) {
        const char* name = popupname(row.place);
        if (!name || !row.text)
            continue;
        if (!popup || std::string_view(popup) != name) {
            popup = name;
            text += QStringLiteral("\nThe %1 menu:\n").arg(QString::fromUtf8(name));
        }
        QString line = QStringLiteral("  ") + (row.place == Place::fileopen ? QStringLiteral("Open > ") : QString()) +
                       plain(row.text);
        if (!row.keys.empty())
            line += QStringLiteral(" (%1)").arg(keys(row));
        if (row.why)
            line += QStringLiteral(" (greyed: %1)").arg(QString::fromUtf8(row.why));
        text += line + QLatin1Char('\n');
    }
    text += QStringLiteral("\nThe icon bar, left to right:\n");
    for (const ActionDef* row : barorder()) {
        QString line = QStringLiteral("  ") + plain(row->label);
        if (row->text)
            line += QStringLiteral(": as ") + plain(row->text) + QStringLiteral(" in the menus");
        if (!row->keys.empty())
            line += QStringLiteral(" (%1)").arg(keys(*row));
        text += line + QLatin1Char('\n');
    }
    return text;
}

WindowHelp::WindowHelp(QWidget* parent) : QDialog(parent), m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("windowhelp"));
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(programicon());
    m_text->setReadOnly(true);
    m_text->setPlainText(helptext());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(640, 520);
}
