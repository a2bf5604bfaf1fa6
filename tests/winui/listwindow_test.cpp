#include <QClipboard>
#include <QLineEdit>
#include <QTreeView>
#include <QScrollBar>
#include <QTextBlock>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/cancel.h"
#include "engine/debuglog.h"
#include "engine/engine.h"
#include "tests/support/cannedmenu.h"
#include "tests/winui/guitest.h"
#include "winui/listwindow.h"
#include "winui/panelloader.h"

namespace {

// What the list shows in a row (0-based).
QString rowtext(ListWindow* w, int row)
{
    return w->pane()->list()->model()->index(row, 0).data().toString();
}

// A root menu whose first two items are information lines.
class ListWindowTest : public GuiTest {
protected:
    ListWindowTest()
    {
        // The cast holds only while the front end of the fixture makes its windows as ListWindow.
        window = static_cast<ListWindow*>(fe->newwindow());
        menu = new CannedMenu(nullptr, "Main Menu", true, [](CannedMenu& m) {
            m.info("Welcome to the campus");
            m.info("Choose a place below");
            m.document("Term dates", "dates.txt");
            m.document("Library hours", "hours.txt");
            m.document("Dining", "dining.txt");
            return true;
        });
        // Window and menu are linked in both directions before the menu becomes current, so that
        // its rows and information lines have a window to appear in.
        menu->setwindow(window);
        window->setmenu(menu);
        menu->current(nocommand());
    }

    // What the user does with the mouse: a click that selects a row.
    void clickrow(int row)
    {
        QTreeView* list = window->pane()->list();
        QRect at = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    }

    // What the engine does with the command the last key or click stored.
    void step()
    {
        // waitforcommand() fills in the node the command is meant for. That node is made current
        // before dispatch() runs, and what dispatch() returns is current afterwards, ready for the
        // next step.
        Node* current = nullptr;
        Command command = fe->waitforcommand(current);
        setcurrentobject(current);
        setcurrentobject(dispatch(command));
    }

    ListWindow* window = nullptr;
    CannedMenu* menu = nullptr;
};

TEST_F(ListWindowTest, KeyboardUserOpensTheHighlightedRowAfterADocument)
{
    std::ofstream("dates.txt") << "Autumn term begins in October.\n";
    std::ofstream("hours.txt") << "Open from nine to nine.\n";
    std::ofstream("dining.txt") << "Lunch at noon.\n";
    frame().show();
    QTreeView* list = window->pane()->list();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    step();
    EXPECT_EQ(window->pane()->panel()->toPlainText(), "Autumn term begins in October.");
    EXPECT_EQ(window->windowTitle(), "Main Menu - Term dates");

    // Down moves the highlight in the list and leaves the document, so Enter
    // opens the row now highlighted.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(window->document(), nullptr);
    EXPECT_EQ(window->windowTitle(), "Main Menu");
    EXPECT_EQ(window->pane()->panel()->toPlainText(), "") << "no text of the row left";
    step();
    EXPECT_EQ(window->selectedrow(), 2);
    QTest::keyClick(list, Qt::Key_Return);
    step();
    EXPECT_EQ(window->pane()->panel()->toPlainText(), "Open from nine to nine.");

    // So does a single click.
    clickrow(2);
    QTest::keyClick(list, Qt::Key_Return);
    step();
    EXPECT_EQ(window->pane()->panel()->toPlainText(), "Lunch at noon.");
    EXPECT_EQ(window->windowTitle(), "Main Menu - Dining");
}

// A document opened with no menu before it, as an address given at the
// start opens one, names its window once it shows: "Wait..." does not stay.
TEST_F(ListWindowTest, ADocumentOpenedAloneNamesItsWindow)
{
    std::ofstream("notice.txt") << "The library closes at six.\n";
    frame().show();
    auto* w = static_cast<ListWindow*>(fe->newwindow());
    EXPECT_EQ(w->windowTitle(), "Wait...");
    auto* doc = new LeafFile(nullptr, "Library notice", "notice.txt", true);
    doc->setwindow(w);
    w->setmenu(doc);
    setcurrentobject(doc->current(nocommand()));
    QApplication::processEvents();
    EXPECT_EQ(w->pane()->panel()->toPlainText(), "The library closes at six.");
    EXPECT_EQ(w->windowTitle(), "Library notice");
}

// Tab goes from the list to the text and back, and the one that has the
// keys is drawn with a line in the highlight colour.
TEST_F(ListWindowTest, TabMovesAVisibleFocusBetweenListAndText)
{
    frame().show();
    window->showMaximized();
    QApplication::setActiveWindow(&frame());
    QWidget* list = window->pane()->list();
    QWidget* panel = window->pane()->panel();
    list->setFocus();
    QApplication::processEvents();
    QColor highlight = window->pane()->palette().color(QPalette::Highlight);
    auto marked = [highlight](QWidget* w) { return w->grab().toImage().pixelColor(0, w->height() / 2) == highlight; };
    struct Step {
        Qt::Key key;
        QWidget* focus;
        QWidget* other;
    } steps[] = {{Qt::Key_Tab, panel, list}, {Qt::Key_Tab, list, panel}, {Qt::Key_Backtab, panel, list}};
    EXPECT_TRUE(marked(list));
    EXPECT_FALSE(marked(panel));
    for (const Step& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), step.focus) << step.focus->objectName().toStdString();
        EXPECT_TRUE(marked(step.focus)) << step.focus->objectName().toStdString();
        EXPECT_FALSE(marked(step.other)) << step.other->objectName().toStdString();
    }
}

TEST_F(ListWindowTest, TextPanelKeysScrollAndCopy)
{
    frame().show();
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "line " + std::to_string(i) + "\n";
    window->settext(text);
    QPlainTextEdit* panel = window->pane()->panel();
    panel->setFocus();
    QScrollBar* bar = panel->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    struct Row {
        Qt::Key key;
        int direction;
    };
    for (Row row : {Row{Qt::Key_Down, 1}, Row{Qt::Key_PageDown, 1}, Row{Qt::Key_PageUp, -1}, Row{Qt::Key_Up, -1}}) {
        int before = bar->value();
        fe->store(Command(op::print, "untouched"));
        QTest::keyClick(panel, row.key);
        EXPECT_EQ((bar->value() - before) * row.direction > 0, true) << QKeySequence(row.key).toString().toStdString();
        EXPECT_EQ(fe->pending().argument().str(), "untouched");
    }

    // Ctrl+C copies a selection while the engine waits; busy, it interrupts.
    QTextCursor some = panel->textCursor();
    some.movePosition(QTextCursor::Start);
    some.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    panel->setTextCursor(some);
    QGuiApplication::clipboard()->clear();
    cancel::reset();
    frame().setwaiting(true);
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line 1");
    EXPECT_FALSE(cancel::pressed());
    frame().setwaiting(false);
    QTest::keyClick(panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(cancel::pressed());
    cancel::reset();
}

TEST_F(ListWindowTest, RichTextShowsBoldLettersAndCentredParagraphs)
{
    // The inner braces limit the formatting: the first group holds the centred bold title, the
    // second makes a single word bold, and the text after each returns to normal.
    std::ofstream("guide.rtf") << "{\\rtf1{\\fonttbl{\\f0 Times;}}{\\qc\\b The Morlo College}\\par "
                                  "Writing {\\b well} takes time.\\par }";
    CannedMenu* files = new CannedMenu(nullptr, "Files", true, [](CannedMenu& m) {
        m.document("Writing guide", "guide.rtf")->setkindannotation(2);
        return true;
    });
    // A window of its own, which owns the tree.
    auto* shown = static_cast<ListWindow*>(fe->newwindow());
    files->setwindow(shown);
    shown->setmenu(files);
    // These calls go straight to the menu instead of through a stored command, so step() is not
    // needed.
    files->current(nocommand());
    files->choose(nocommand());
    QPlainTextEdit* panel = shown->pane()->panel();
    EXPECT_EQ(panel->toPlainText().toStdString(), "The Morlo College\nWriting well takes time.\n\n");

    // Each run of the text with whether it is bold.
    std::vector<std::pair<QString, bool>> runs;
    // A fragment is a stretch of text with one character format, so a change of weight starts a
    // new one and the spaces stay with the side they were written on. Empty blocks have no
    // fragments and add nothing to the runs.
    for (QTextBlock block = panel->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs.emplace_back(it.fragment().text(), it.fragment().charFormat().fontWeight() == QFont::Bold);
    EXPECT_EQ(runs, (std::vector<std::pair<QString, bool>>{
                        {"The Morlo College", true}, {"Writing ", false}, {"well", true}, {" takes time.", false}}));

    std::vector<bool> centred;
    for (QTextBlock block = panel->document()->begin(); block.isValid(); block = block.next())
        centred.push_back(block.blockFormat().alignment() == Qt::AlignHCenter);
    // Three line feeds in the text make four blocks, so there are four entries; the last two
    // belong to empty paragraphs.
    EXPECT_EQ(centred, (std::vector<bool>{true, false, false, false}));

    frame().resize(900, 600);
    frame().show();
    shown->showMaximized();
    // Lets the resize and the maximizing take effect before the picture is taken and positions are
    // measured.
    QApplication::processEvents();
    QString path = QStringLiteral(WINUI_TEST_OUTPUT) + "/richtext.png";
    ASSERT_TRUE(frame().grab().toImage().save(path)) << path.toStdString();
    // Reading the file back shows that a usable picture was written. grab() works in device
    // pixels, so the sizes agree only at a pixel ratio of 1.
    EXPECT_EQ(QImage(path).size(), frame().size());

    // As drawn: the title's middle is the panel's middle, the next line starts at the left.
    auto xat = [panel](int block, bool end) {
        // cursorRect() is relative to the viewport, which is why the middle below is taken from
        // the viewport's width and not the panel's.
        QTextCursor at(panel->document()->findBlockByNumber(block));
        if (end)
            at.movePosition(QTextCursor::EndOfBlock);
        return panel->cursorRect(at).x();
    };
    int middle = panel->viewport()->width() / 2;
    // With a title running from 380 to 500 the mean is 440, the middle of a viewport 880 wide. The
    // 8 pixels of tolerance leave room for margins and rounding.
    EXPECT_NEAR((xat(0, false) + xat(0, true)) / 2, middle, 8);
    EXPECT_GT(xat(0, false), xat(1, false) + 100);
}

TEST_F(ListWindowTest, EngineRowsAreTheNumberedItems)
{
    frame().show();
    EXPECT_EQ(window->rowcount(), 3);
    EXPECT_TRUE(rowtext(window, 0).contains("Term dates"));
    EXPECT_TRUE(rowtext(window, 2).contains("Dining"));
    EXPECT_EQ(window->pane()->panel()->toPlainText(), "\nWelcome to the campus\nChoose a place below");
    EXPECT_EQ(window->windowTitle(), "Main Menu");
}

TEST_F(ListWindowTest, SelectingARowMakesItsItemCurrentSkippingInformationLines)
{
    frame().show();
    struct Row {
        int row;
        int index;
    };
    // Row 0 does not come first, because its item, index 2, is current from the start and a click
    // there would prove nothing.
    for (Row r : {Row{1, 3}, Row{0, 2}, Row{2, 4}}) {
        // Set anew before each click, so an empty status line afterwards must be the click's
        // doing.
        fe->setstatus("Viewing something");
        clickrow(r.row);
        EXPECT_EQ(menu->currentrow(), r.index) << "row " << r.row;
        EXPECT_EQ(frame().statusline()->text(), "");
        EXPECT_EQ(window->pane()->panel()->toPlainText(), "");
    }
    EXPECT_EQ(fe->pending().code(), op::none) << "a selection alone commands nothing";
}

TEST_F(ListWindowTest, EngineSelectionDoesNotNotify)
{
    // selectrow() counts from 1, so this highlights the item at index 4. The menu staying at 2
    // shows that only the user's own selection moves it.
    window->selectrow(3);
    EXPECT_EQ(menu->currentrow(), 2);
    EXPECT_EQ(window->selectedrow(), 3);
}

TEST_F(ListWindowTest, DoubleClickReleasesTheDocumentAndChooses)
{
    frame().show();
    CountedNode shown(nullptr, deaths);
    window->setdocument(&shown);
    QTreeView* list = window->pane()->list();
    QPoint at = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(menu->currentrow(), 3);
    EXPECT_EQ(shown.releases, 1);
    EXPECT_EQ(window->document(), nullptr);
    EXPECT_EQ(fe->pending().code(), op::choose);
}

TEST_F(ListWindowTest, RowBeyondTheItemsIsLoggedAsOverflow)
{
    setenv("DEBUGWIN", "overflow.log", 1);
    opendebuglog();
    frame().show();
    window->addline("0Stray row");
    // The view hears of rows added outside a display once events run.
    QApplication::processEvents();
    QTreeView* list = window->pane()->list();
    QPoint at = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(window->itemforrow(list->model()->rowCount()), -1);
    closedebuglog();
    unsetenv("DEBUGWIN");
    std::ifstream log("overflow.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Menu overflow!!!"), std::string::npos);
}

TEST_F(ListWindowTest, TextPanelShowsTheTextFromItsStart)
{
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "last";
    window->settext(text);
    QPlainTextEdit* panel = window->pane()->panel();
    EXPECT_TRUE(panel->toPlainText().startsWith("line 1\nline 2\n"));
    EXPECT_FALSE(panel->toPlainText().contains('\r'));
    EXPECT_EQ(panel->textCursor().position(), 0);
    EXPECT_TRUE(panel->isReadOnly());
}

// The top line of what the panel shows.
QString topline(QPlainTextEdit* panel)
{
    return panel->cursorForPosition(QPoint(0, 0)).block().text();
}

// The number of a "line N ..." line.
int number(const QString& line)
{
    return line.section(' ', 1, 1).toInt();
}

// A long document shows its start at once and only a window of itself:
// scrolling near an end of the window reads on there and lets go of the far
// end without moving the view, Ctrl+End and Ctrl+Home reach the text's very
// ends, and bytes that are not UTF-8 show what was read as Latin-1. The same
// holds for a text handed over and for a plain text's local file.
TEST_F(ListWindowTest, LongTextsShowAWindowThatFollowsTheScrolling)
{
    constexpr int count = 200000;
    auto line = [](int i) { return "line " + std::to_string(i) + " caf\xc3\xa9"; };
    std::string lf;
    for (int i = 1; i <= count; ++i)
        lf += line(i) + "\n";
    struct Case {
        const char* name;
        std::string text;
        // Given as a local file rather than as text.
        bool file;
        QString last;
    } cases[] = {
        {"text, UTF-8 throughout", lf + "last", false, "last"},
        {"file, UTF-8 throughout", lf + "last\n", true, "last"},
        {"text, a Latin-1 byte at the end", lf + "last \xe9", false, QString::fromLatin1("last \xe9")},
    };
    frame().show();
    window->showMaximized();
    QPlainTextEdit* panel = window->pane()->panel();
    QScrollBar* bar = panel->verticalScrollBar();
    auto settle = [] {
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
    };
    auto bounded = [panel] { return panel->document()->characterCount() < 2 * int(PanelLoader::windowbytes); };
    for (const Case& c : cases) {
        if (c.file) {
            std::ofstream("long.txt", std::ios::binary) << c.text;
            ASSERT_TRUE(window->showfile("long.txt")) << c.name;
        } else {
            window->settext(c.text);
        }
        EXPECT_TRUE(panel->toPlainText().startsWith(QString::fromUtf8("line 1 caf\xc3\xa9\nline 2 "))) << c.name;
        EXPECT_EQ(panel->textCursor().position(), 0) << c.name;
        settle();
        EXPECT_TRUE(bounded()) << c.name;

        // Down from the start: one line further on is one line further on,
        // also when that reads the next part.
        for (int step = 0; step < 12; ++step) {
            bar->setValue(std::max(0, bar->maximum() - 2 * bar->pageStep() - 1));
            QString before = topline(panel);
            int n = number(before);
            bar->setValue(bar->value() + 1);
            EXPECT_EQ(number(topline(panel)), n + 1) << c.name << " step " << step;
            EXPECT_TRUE(bounded()) << c.name;
        }

        panel->setFocus();
        QTest::keyClick(panel, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(panel->toPlainText().endsWith(QStringLiteral("\n") + c.last)) << c.name;
        EXPECT_EQ(bar->value(), bar->maximum()) << c.name;

        // Up from the end the same way.
        for (int step = 0; step < 12; ++step) {
            bar->setValue(2 * bar->pageStep() + 1);
            QString before = topline(panel);
            int n = number(before);
            bar->setValue(bar->value() - 1);
            EXPECT_EQ(number(topline(panel)), n - 1) << c.name << " step " << step;
            EXPECT_TRUE(bounded()) << c.name;
        }

        QTest::keyClick(panel, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), 0) << c.name;
        QString start = c.last.endsWith(QChar(0xe9)) && !c.last.endsWith(QStringLiteral("last"))
                            ? QString::fromLatin1("line 1 caf\xc3\xa9\n")
                            : QString::fromUtf8("line 1 caf\xc3\xa9\n");
        EXPECT_TRUE(panel->toPlainText().startsWith(start)) << c.name;
    }
    // Another text given while one loads replaces it for good.
    window->settext(lf);
    window->settext("short\ntext");
    settle();
    EXPECT_EQ(panel->toPlainText(), "short\ntext");
    EXPECT_FALSE(window->showfile("missing.txt"));
    EXPECT_EQ(panel->toPlainText(), "short\ntext");
}

// Drags the sash by dy pixels, as the mouse would, taking it at its far left.
void dragsash(Sash* sash, int dy)
{
    QPointF local(5, 2);
    QPointF global = sash->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sash, &press);
    QPointF moved = global + QPointF(0, dy);
    // A move names no button as its cause but the left one as held; the release is the reverse.
    // sendEvent() delivers at once, so the new layout can be checked on return.
    QMouseEvent move(QEvent::MouseMove, local + QPointF(0, dy), moved, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(sash, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + QPointF(0, dy), moved, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(sash, &release);
}

TEST_F(ListWindowTest, SashMovesTheBoundaryWithinItsLimits)
{
    frame().show();
    ListPane* pane = window->pane();
    // Until a drag the list takes half the window, whatever its size.
    pane->resize(400, 500);
    EXPECT_EQ(pane->listheight(), 250);
    pane->resize(400, 300);
    ASSERT_EQ(pane->listheight(), 150);
    struct Row {
        const char* what;
        int dy;
        int height;
    };
    const Row rows[] = {
        {"down a little", 40, 190},
        {"above the top", -1000, 5},
        {"below the bottom", 1000, 295},
        {"back up", -95, 200},
    };
    for (const Row& row : rows) {
        dragsash(pane->sash(), row.dy);
        EXPECT_EQ(pane->listheight(), row.height) << row.what;
        EXPECT_EQ(pane->list()->geometry(), QRect(0, 0, 400, row.height)) << row.what;
        EXPECT_EQ(pane->sash()->geometry(), QRect(0, row.height, 400, 7)) << row.what;
        EXPECT_EQ(pane->panel()->geometry().top(), row.height + 7) << row.what;
        EXPECT_EQ(pane->panel()->geometry().top() + pane->panel()->height(), std::max(300, row.height + 7))
            << row.what;
    }

    // The next window starts with the list as high as it was left, and what
    // is remembered stays out of the working directory.
    auto* next = static_cast<ListWindow*>(fe->newwindow());
    EXPECT_EQ(next->pane()->listheight(), 200);
    EXPECT_TRUE(std::filesystem::exists(settingsdir()));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "settings");
}

}
