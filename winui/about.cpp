#include "winui/about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "winui/resources.h"

QIcon programicon()
{
    loadicons();
    return QIcon(QStringLiteral(":/icons/morlo.svg"));
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(programicon());
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(programicon().pixmap(48, 48));
    top->addWidget(icon);
    auto* name = new QLabel(QStringLiteral("Morlo for Windows"), this);
    QFont big = name->font();
    big.setBold(true);
    name->setFont(big);
    top->addWidget(name, 1);
    layout->addLayout(top);
    auto* ok = new QPushButton(tr("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    layout->addLayout(row);
}
