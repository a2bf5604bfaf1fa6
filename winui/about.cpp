#include "winui/about.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "winui/dialogframe.h"
#include "winui/resources.h"
#include "winui/svgicon.h"

QIcon programicon()
{
    return svgicon(iconpath(QStringLiteral("morlo")));
}

// The labels belong to box, but the row itself has no parent: the caller must add it to a layout,
// which then owns it. A 10 point font with a scale of 1.5 becomes 15 points.
QHBoxLayout* programheading(QWidget* box, const QString& text, qreal scale)
{
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(box);
    icon->setPixmap(programicon().pixmap(48, 48));
    top->addWidget(icon);
    auto* line = new QLabel(text, box);
    QFont big = line->font();
    big.setPointSizeF(big.pointSizeF() * scale);
    big.setBold(true);
    line->setFont(big);
    // The text takes all the spare width, so the version label added later sits at the right edge.
    top->addWidget(line, 1);
    return top;
}

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("about"));
    setWindowTitle(QStringLiteral("About"));
    setWindowIcon(programicon());
    auto* layout = new QVBoxLayout(this);
    QHBoxLayout* heading = programheading(this, QStringLiteral("Morlo for Windows"), 1.0);
    auto* version = new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(WINMORLO_VERSION)), this);
    version->setObjectName(QStringLiteral("version"));
    heading->addWidget(version);
    layout->addLayout(heading);
    auto* ok = new QPushButton(tr("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    layout->addLayout(row);
    dialogframe(*this, Sizing::fixed);
}
