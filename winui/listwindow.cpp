#include "winui/listwindow.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>

#include "engine/node.h"
#include "winui/about.h"
#include "winui/columnwidths.h"
#include "winui/panelloader.h"
#include "winui/qtstring.h"
#include "winui/rowmodel.h"

namespace {

// The text with its bold runs set bold, each piece decoded as the whole text
// decodes, so a Latin-1 text stays Latin-1 throughout.
void showrich(QPlainTextEdit* panel, const std::string& bytes, const BoldRuns& bold)
{
    panel->clear();
    bool utf8 = true;
    toqt(bytes, utf8);
    auto piece = [&bytes, utf8](std::size_t from, std::size_t to) {
        const char* start = bytes.data() + from;
        auto size = static_cast<qsizetype>(to - from);
        return utf8 ? QString::fromUtf8(start, size) : QString::fromLatin1(start, size);
    };
    QTextCursor at(panel->document());
    QTextCharFormat plain;
    QTextCharFormat strong;
    strong.setFontWeight(QFont::Bold);
    std::size_t done = 0;
    for (const BoldRun& run : bold) {
        std::size_t start = std::min(run.start, bytes.size());
        std::size_t end = std::min(run.start + run.length, bytes.size());
        if (start < done)
            continue;
        at.insertText(piece(done, start), plain);
        at.insertText(piece(start, end), strong);
        done = end;
    }
    at.insertText(piece(done, bytes.size()), plain);
}

}

ListWindow::ListWindow(ListHost& host, QWidget* parent)
    : QMdiSubWindow(parent), m_host(host), m_pane(new ListPane(this)),
      m_loader(new PanelLoader(m_pane->panel())), m_keepwidths(new QTimer(this))
{
    // A drag resizes a column many times a second; the widths are written
    // once it rests.
    m_keepwidths->setSingleShot(true);
    m_keepwidths->setInterval(300);
    connect(m_keepwidths, &QTimer::timeout, this, &ListWindow::keepwidths);
    connect(m_pane->list()->header(), &QHeaderView::sectionResized, this, [this] {
        if (m_columnskey && !m_placingcolumns)
            m_keepwidths->start();
    });
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_pane);
    m_caption = QStringLiteral("Wait...");
    setWindowTitle(m_caption);
    setWindowIcon(programicon());
    resize(480, 320);
    connect(m_pane->list()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (m_quiet || !now.isValid())
                    return;
                m_loader->stop();
                m_pane->panel()->clear();
                m_host.rowselected(*this, now.row() + 1);
            });
    connect(m_pane->list(), &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& at) { m_host.rowchosen(*this, at.row() + 1); });
}

ListWindow::~ListWindow()
{
    if (m_keepwidths->isActive())
        keepwidths();
    m_host.going(*this);
    deletetree();
}

void ListWindow::closeEvent(QCloseEvent* event)
{
    // The engine may be working inside this window's tree; deleting it now
    // would pull the objects from under it.
    if (!m_host.mayclose()) {
        // MainFrame::closependingwindows() looks for this flag and calls close() again.
        m_closepending = true;
        event->ignore();
        return;
    }
    m_closepending = false;
    QMdiSubWindow::closeEvent(event);
}

void ListWindow::clear()
{
    QScopedValueRollback quiet(m_quiet, true);
    if (m_keepwidths->isActive()) {
        m_keepwidths->stop();
        keepwidths();
    }
    m_pane->rows()->clear();
    m_pane->list()->header()->hide();
    m_columnskey = nullptr;
}

void ListWindow::setcolumns(const Columns& columns)
{
    QStringList headers;
    for (const char* header : columns.headers)
        headers.push_back(QString::fromUtf8(header));
    QScopedValueRollback placing(m_placingcolumns, true);
    m_pane->rows()->setcolumns(headers);
    m_columnskey = columns.key;
    QHeaderView* header = m_pane->list()->header();
    header->show();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    std::vector<int> widths = columns.key ? columnwidths::load(columns.key) : std::vector<int>();
    const int mark = fontMetrics().horizontalAdvance(QStringLiteral("MM"));
    for (int i = 0; i + 1 < header->count(); ++i) {
        auto at = static_cast<std::size_t>(i);
        int fallback = i == 0 ? mark : fontMetrics().horizontalAdvance(QLatin1Char('x')) * (i == 1 ? 30 : 20);
        header->resizeSection(i, at < widths.size() && widths[at] > 0 ? widths[at] : fallback);
    }
}

void ListWindow::keepwidths()
{
    if (!m_columnskey)
        return;
    QHeaderView* header = m_pane->list()->header();
    std::vector<int> widths;
    // The last column takes what is left, so only the others are kept.
    for (int i = 0; i + 1 < header->count(); ++i)
        widths.push_back(header->sectionSize(i));
    columnwidths::store(m_columnskey, widths);
}

void ListWindow::addrow(const String& line, const std::vector<String>& fields)
{
    addline(line);
    m_pane->rows()->addfields(fields);
}

void ListWindow::addline(const String& line)
{
    RowModel* rows = m_pane->rows();
    // The view hears of the rows in one step: when one is selected, or once
    // the engine lets the events run.
    if (rows->size() == static_cast<std::size_t>(rows->rowCount()))
        QMetaObject::invokeMethod(rows, &RowModel::publish, Qt::QueuedConnection);
    rows->add(line.str());
}

void ListWindow::selectrow(int row)
{
    QScopedValueRollback quiet(m_quiet, true);
    RowModel* rows = m_pane->rows();
    rows->publish();
    QTreeView* list = m_pane->list();
    QModelIndex at = rows->index(row - 1, 0);
    if (!at.isValid()) {
        list->selectionModel()->clear();
        return;
    }
    list->setCurrentIndex(at);
    list->scrollTo(at);
}

int ListWindow::selectedrow() const
{
    return m_pane->list()->currentIndex().row() + 1;
}

int ListWindow::rowcount() const
{
    return static_cast<int>(m_pane->rows()->size());
}

bool ListWindow::showfile(const String& file)
{
    if (!m_loader->loadfile(file))
        return false;
    m_host.retitle();
    return true;
}

void ListWindow::settext(String text)
{
    m_loader->load(std::move(text));
    m_host.retitle();
}

void ListWindow::setrichtext(String text, const BoldRuns& bold)
{
    m_loader->stop();
    QPlainTextEdit* panel = m_pane->panel();
    showrich(panel, text.str(), bold);
    QTextCursor start = panel->textCursor();
    start.movePosition(QTextCursor::Start);
    panel->setTextCursor(start);
    panel->ensureCursorVisible();
    m_host.retitle();
}

void ListWindow::centre(const std::vector<std::size_t>& lines)
{
    QTextDocument* text = m_pane->panel()->document();
    QTextCursor at(text);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    for (std::size_t line : lines) {
        QTextBlock block = text->findBlockByNumber(static_cast<int>(line));
        // A number past the last paragraph finds no block and is skipped.
        if (!block.isValid())
            continue;
        at.setPosition(block.position());
        // With no selection, the merge changes just the cursor's paragraph; PanelLayout reads the
        // alignment from its format.
        at.mergeBlockFormat(centred);
    }
}

void ListWindow::setcaption(const String& text)
{
    // Row texts come padded to fixed columns; a caption has no columns.
    m_caption = toqt(text).simplified();
    m_captioned = true;
    m_host.retitle();
}

QString ListWindow::rowtext(int row) const
{
    RowModel* rows = m_pane->rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows->size())
        return {};
    bool utf8 = true;
    return toqt(rows->row(static_cast<std::size_t>(row)), utf8);
}

QString ListWindow::documentname() const
{
    return document() ? toqt(document()->name()).simplified() : QString();
}

QSize ListWindow::sizeHint() const
{
    // An 800 by 600 viewport gives 600 by 450.
    if (QMdiArea* area = mdiArea())
        return (area->viewport()->size() * 3 / 4).expandedTo(minimumSizeHint());
    return {480, 320};
}

void ListWindow::moveselection(int delta)
{
    RowModel* rows = m_pane->rows();
    rows->publish();
    if (rows->rowCount() == 0)
        return;
    int from = m_pane->list()->currentIndex().row();
    int row = std::clamp(from + delta, 0, rows->rowCount() - 1);
    if (row == from)
        return;
    QScopedValueRollback quiet(m_quiet, true);
    m_pane->list()->setCurrentIndex(rows->index(row, 0));
    // As a click on another row does: the text shown was the old row's.
    m_loader->stop();
    m_pane->panel()->clear();
}
