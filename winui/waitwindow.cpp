#include "winui/waitwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <QVBoxLayout>

#include "winui/about.h"
#include "winui/dialogframe.h"

WaitWindow::WaitWindow(QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(tr("&Cancel"), this))
{
    setObjectName(QStringLiteral("waitwindow"));
    setWindowTitle(QStringLiteral("Please Wait ..."));
    setWindowIcon(programicon());
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(300);
    m_text->setTextFormat(Qt::PlainText);
    layout->addWidget(m_text);
    // Per mille: a size of many gigabytes does not fit the bar's int.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(true);
    m_bar->hide();
    layout->addWidget(m_bar);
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

void WaitWindow::setprogress(long long sofar, long long total)
{
    if (total <= 0) {
        m_bar->hide();
        return;
    }
    double part = std::clamp(static_cast<double>(sofar) / static_cast<double>(total), 0.0, 1.0);
    m_bar->setValue(static_cast<int>(part * 1000));
    m_bar->setFormat(QStringLiteral("%1 %").arg(static_cast<int>(part * 100)));
    m_bar->show();
}

void WaitWindow::reject()
{
    // QDialog::reject is left out on purpose of order: the window stays visible until its owner
    // hides it.
    emit cancelled();
}
