/*
 * Shows the engine's rows and texts in an MDI child and passes the user's selections,
 * double-clicks and closing to the host. Rows count from 1 for the engine and host but from 0 in
 * the list widget, so each crossing adds or takes 1. The methods that change the list block its
 * signals; otherwise their changes would reach the host as user selections. Rich Text is inserted
 * whole, while other text goes through the loader in parts.
 */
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

// The document kind of Rich Text.
constexpr int richtext = 2;
constexpr std::uint8_t boldmark = 0x80;

// Bytes raised by 128 are the bold letters of the Rich Text reader; every run
// of them is set bold, in the letters they stand for.
void showrich(QPlainTextEdit* panel, const std::string& bytes)
{
    panel->clear();
    QTextCursor at(panel->document());
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QString run;
    bool inbold = false;
    // Letters gather in run until the weight changes: 0xC1 is bold and becomes 0xC1 - 0x80 = 0x41,
    // an A.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<std::uint8_t>(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        bool isbold = c >= boldmark;
        if (isbold != inbold) {
            at.insertText(run, inbold ? bold : plain);
            run.clear();
            inbold = isbold;
        }
        run += QChar(isbold ? c - boldmark : c);
    }
    // The last run meets no change of weight inside the loop, so it is still waiting here.
    at.insertText(run, inbold ? bold : plain);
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
        // A load still under way would go on appending its later parts to the emptied panel.
        m_loader->stop();
        m_pane->panel()->clear();
        m_host.rowselected(*this, row + 1);
    });
    connect(m_pane->list(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { m_host.rowchosen(*this, m_pane->list()->row(item) + 1); });
}

ListWindow::~ListWindow()
{
    // The host drops the window from its list before the tree goes, so retitling no longer reads
    // this window's document.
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
    // Row 0 becomes -1, which leaves no row current.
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
    if (document() && document()->kind() == richtext) {
        m_loader->stop();
        QPlainTextEdit* panel = m_pane->panel();
        showrich(panel, text.str());
        QTextCursor start = panel->textCursor();
        start.movePosition(QTextCursor::Start);
        panel->setTextCursor(start);
        panel->ensureCursorVisible();
    } else {
        m_loader->load(std::move(text));
    }
    // The title includes the document's name, so it has to follow the document now shown.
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
    m_caption = toqt(text);
    m_host.retitle();
}

QString ListWindow::documentname() const
{
    return document() ? toqt(document()->name()) : QString();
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
    QListWidget* list = m_pane->list();
    if (list->count() == 0)
        return;
    // With no current row, -1 + 1 gives row 0, and -1 - 1 is raised to 0. An empty list has
    // returned already, as its upper bound would be below the lower.
    int row = std::clamp(list->currentRow() + delta, 0, list->count() - 1);
    QSignalBlocker quiet(list);
    list->setCurrentRow(row);
}
