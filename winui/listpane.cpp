#include "winui/listpane.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>

#include "winui/panelfind.h"
#include "winui/panellayout.h"
#include "winui/remembered.h"
#include "winui/rowmodel.h"

namespace {

constexpr int gripwidth = 10;
constexpr int gripheight = 5;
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
    // Screen coordinates, so a later event's difference is the distance moved: a list 100 high,
    // pressed at 400 and dragged to 430, puts the line at 130.
    m_starty = static_cast<int>(event->globalPosition().y());
    m_owner->showdragline(m_startheight);
}

// The height is not limited here, so the line can leave the pane; enddrag() brings the final value
// into range.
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
      m_listheight(remembered::listheight(0)),
      m_rows(new RowModel(this)),
      m_list(new QTreeView(this)),
      m_panel(new QPlainTextEdit(this)),
      m_sash(new Sash(this)),
      m_dragline(new QWidget(this))
{
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSortingEnabled(false);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is one line high: the view need not measure the rows it does not draw.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->hide();
    m_list->header()->setStretchLastSection(true);
    m_list->setModel(m_rows);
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
    // Where the keys go shows: a line in the highlight colour around it.
    setStyleSheet(QStringLiteral("QTreeView:focus, QPlainTextEdit:focus { border: 2px solid palette(highlight); }"));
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

int ListPane::listheight() const
{
    // Until the user drags the sash the list takes half the window, so a
    // new window shows a good part of its menu.
    return m_listheight > 0 ? m_listheight : std::max(minlist, height() / 2);
}

void ListPane::relayout()
{
    const int w = width();
    const int list = listheight();
    m_list->setGeometry(0, 0, w, list);
    m_sash->setGeometry(0, list, w, Sash::gap);
    m_sash->raise();
    m_panel->setGeometry(0, list + Sash::gap, w, std::max(0, height() - list - Sash::gap));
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
    // Keeps at least minlist pixels above and below the split: in a pane 200 high the result lies
    // between 5 and 195. The limited value is the one remembered.
    m_listheight = std::max(minlist, std::min(y, height() - minlist));
    remembered::setlistheight(m_listheight);
    relayout();
    update();
}
