#include "winui/listwindow.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <algorithm>

#include "winui/about.h"
#include "winui/qtstring.h"

namespace {

constexpr int sashwidth = 10;
constexpr int sashheight = 5;
constexpr int minlist = 5;

}

Sash::Sash(ListPane* owner)
    : QWidget(owner), m_owner(owner)
{
    setObjectName(QStringLiteral("MySash"));
    setCursor(Qt::SizeVerCursor);
    setFixedSize(sashwidth, sashheight);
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
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Dark));
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
}

ListPane::ListPane(QWidget* parent)
    : QWidget(parent),
      m_list(new QListWidget(this)),
      m_panel(new QPlainTextEdit(this)),
      m_sash(new Sash(this)),
      m_dragline(new QWidget(this))
{
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    m_list->setUniformItemSizes(true);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setReadOnly(true);
    m_panel->setPlainText(QStringLiteral("Please wait..."));
    m_panel->setLineWrapMode(QPlainTextEdit::WidgetWidth);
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
    m_sash->move(w - 30, m_listheight + 2);
    m_sash->raise();
    m_panel->setGeometry(0, m_listheight + 7, w, std::max(0, height() - m_listheight - 7));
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
    relayout();
    update();
}

ListWindow::ListWindow(ListHost& host, QWidget* parent)
    : QMdiSubWindow(parent), m_host(host), m_pane(new ListPane(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_pane);
    setWindowTitle(QStringLiteral("Wait..."));
    setWindowIcon(programicon());
    resize(480, 320);
    connect(m_pane->list(), &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        m_pane->panel()->clear();
        m_host.rowselected(*this, row + 1);
    });
    connect(m_pane->list(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { m_host.rowchosen(*this, m_pane->list()->row(item) + 1); });
}

ListWindow::~ListWindow()
{
    m_host.going(*this);
    deletetree();
}

void ListWindow::closeEvent(QCloseEvent* event)
{
    // The engine may be working inside this window's tree; deleting it now
    // would pull the objects from under it.
    if (!m_host.mayclose()) {
        m_closepending = true;
        event->ignore();
        return;
    }
    m_closepending = false;
    QMdiSubWindow::closeEvent(event);
}

void ListWindow::clear()
{
    QSignalBlocker quiet(m_pane->list());
    m_pane->list()->clear();
}

void ListWindow::addline(const String& line)
{
    QSignalBlocker quiet(m_pane->list());
    m_pane->list()->addItem(toqt(line));
}

void ListWindow::selectrow(int row)
{
    QSignalBlocker quiet(m_pane->list());
    m_pane->list()->setCurrentRow(row - 1);
}

int ListWindow::selectedrow() const
{
    return m_pane->list()->currentRow() + 1;
}

int ListWindow::rowcount() const
{
    return m_pane->list()->count();
}

void ListWindow::settext(const String& text)
{
    QString shown = toqt(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QPlainTextEdit* panel = m_pane->panel();
    panel->setPlainText(shown);
    QTextCursor start = panel->textCursor();
    start.movePosition(QTextCursor::Start);
    panel->setTextCursor(start);
    panel->ensureCursorVisible();
}

void ListWindow::setcaption(const String& text)
{
    setWindowTitle(toqt(text));
}

void ListWindow::moveselection(int delta)
{
    QListWidget* list = m_pane->list();
    if (list->count() == 0)
        return;
    int row = std::clamp(list->currentRow() + delta, 0, list->count() - 1);
    QSignalBlocker quiet(list);
    list->setCurrentRow(row);
}
