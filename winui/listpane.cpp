#include "winui/listpane.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

#include "winui/panelfind.h"
#include "winui/panellayout.h"
#include "winui/remembered.h"

namespace {

constexpr int gripwidth = 10;
constexpr int gripheight = 5;
constexpr int firstlist = 100;
constexpr int minlist = 5;

}

Sash::Sash(ListPane* owner)
    : QWidget(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("MySash"));
    setCursor(Qt::SizeVerCursor);
    setFixedHeight(gap);
    setToolTip(tr("Drag to resize the list"));
}

void Sash::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_dragging)
        return;
    m_dragging = true;
    m_startheight = m_owner->listheight();
    m_starty = static_cast<int>(event->globalPosition().y());
    m_owner->showdragline(m_startheight);
}

void Sash::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        m_owner->showdragline(m_startheight + static_cast<int>(event->globalPosition().y()) - m_starty);
}

void Sash::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    m_owner->enddrag(m_startheight + static_cast<int>(event->globalPosition().y()) - m_starty);
}

void Sash::paintEvent(QPaintEvent*)
{
    // The grip where the handle always was, 2 pixels below the list and 30
    // from the right; the rest of the handle is the plain gap.
    QPainter p(this);
    QRect grip(width() - 30, 2, gripwidth, gripheight);
    p.fillRect(grip, palette().color(QPalette::Dark));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(grip.topLeft(), grip.topRight());
    p.drawLine(grip.topLeft(), grip.bottomLeft());
}

ListPane::ListPane(QWidget* parent)
    : QWidget(parent),
      m_listheight(remembered::listheight(firstlist)),
      m_list(new QListWidget(this)),
      m_panel(new QPlainTextEdit(this)),
      m_sash(new Sash(this)),
      m_dragline(new QWidget(this))
{
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->setUniformItemSizes(true);
    // Set first: the panel gives the document it shows its font and wrapping.
    auto* text = new QTextDocument(m_panel);
    text->setDocumentLayout(new PanelLayout(text));
    m_panel->setDocument(text);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setReadOnly(true);
    m_panel->setTabChangesFocus(true);
    m_panel->setPlainText(QStringLiteral("Please wait..."));
    m_panel->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    new PanelFind(m_panel);
    QFont fixed(QStringLiteral("DejaVu Sans Mono"));
    fixed.setStyleHint(QFont::Monospace);
    m_panel->setFont(fixed);
    m_dragline->setAutoFillBackground(true);
    QPalette linepal = m_dragline->palette();
    linepal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    m_dragline->setPalette(linepal);
    m_dragline->hide();
    setMinimumSize(120, 60);
}

void ListPane::resizeEvent(QResizeEvent*)
{
    relayout();
}

void ListPane::relayout()
{
    const int w = width();
    m_list->setGeometry(0, 0, w, m_listheight);
    m_sash->setGeometry(0, m_listheight, w, Sash::gap);
    m_sash->raise();
    m_panel->setGeometry(0, m_listheight + Sash::gap, w, std::max(0, height() - m_listheight - Sash::gap));
}

void ListPane::showdragline(int y)
{
    m_dragline->setGeometry(0, y, width(), 2);
    m_dragline->show();
    m_dragline->raise();
}

void ListPane::enddrag(int y)
{
    m_dragline->hide();
    m_listheight = std::max(minlist, std::min(y, height() - minlist));
    remembered::setlistheight(m_listheight);
    relayout();
    update();
}
