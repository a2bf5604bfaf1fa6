/*
 * Shows the wait text and passes on the wish to cancel without acting on it: button, Escape and
 * close box all end in the cancelled signal.
 */
#include "winui/waitwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "winui/about.h"
#include "winui/dialogframe.h"

WaitWindow::WaitWindow(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_cancel(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("waitwindow"));
    setWindowTitle(QStringLiteral("Please Wait ..."));
    setWindowIcon(programicon());
    setModal(false);
    // Keeps the keyboard focus where it is when the window appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(300);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    row->addStretch();
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &WaitWindow::cancelled);
    dialogframe(*this, Sizing::fixed);
}

void WaitWindow::settext(const QString& text)
{
    // The same text again costs no new layout or repaint.
    if (m_text->text() != text)
        m_text->setText(text);
}

QString WaitWindow::text() const
{
    return m_text->text();
}

void WaitWindow::reject()
{
    // QDialog::reject is left out on purpose of order: the window stays visible until its owner
    // hides it.
    emit cancelled();
}
