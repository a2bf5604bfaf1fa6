#include "winui/listwindow.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "engine/node.h"
#include "winui/about.h"
#include "winui/panelloader.h"
#include "winui/qtstring.h"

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
      m_loader(new PanelLoader(m_pane->panel()))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_pane);
    m_caption = QStringLiteral("Wait...");
    setWindowTitle(m_caption);
    setWindowIcon(programicon());
    resize(480, 320);
    connect(m_pane->list(), &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        m_loader->stop();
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
        if (!block.isValid())
            continue;
        at.setPosition(block.position());
        at.mergeBlockFormat(centred);
    }
}

void ListWindow::setcaption(const String& text)
{
    m_caption = toqt(text);
    m_host.retitle();
}

QString ListWindow::documentname() const
{
    return document() ? toqt(document()->name()) : QString();
}

QSize ListWindow::sizeHint() const
{
    if (QMdiArea* area = mdiArea())
        return (area->viewport()->size() * 3 / 4).expandedTo(minimumSizeHint());
    return {480, 320};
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
