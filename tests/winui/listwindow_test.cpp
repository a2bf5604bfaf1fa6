#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <fstream>
#include <sstream>

#include "engine/debuglog.h"
#include "tests/support/cannedmenu.h"
#include "tests/winui/guitest.h"
#include "winui/listwindow.h"

namespace {

// A root menu whose first two items are information lines.
class ListWindowTest : public GuiTest {
protected:
    ListWindowTest()
    {
        window = static_cast<ListWindow*>(fe->newwindow());
        menu = new CannedMenu(nullptr, "Main Menu", true, [](CannedMenu& m) {
            m.info("Welcome to the campus");
            m.info("Choose a place below");
            m.document("Term dates", "dates.txt");
            m.document("Library hours", "hours.txt");
            m.document("Dining", "dining.txt");
            return true;
        });
        menu->setwindow(window);
        window->setmenu(menu);
        menu->current(nocommand());
    }

    // What the user does with the mouse: a click that selects a row.
    void clickrow(int row)
    {
        QListWidget* list = window->pane()->list();
        QRect at = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    }

    ListWindow* window = nullptr;
    CannedMenu* menu = nullptr;
};

TEST_F(ListWindowTest, EngineRowsAreTheNumberedItems)
{
    frame().show();
    EXPECT_EQ(window->rowcount(), 3);
    EXPECT_TRUE(window->pane()->list()->item(0)->text().contains("Term dates"));
    EXPECT_TRUE(window->pane()->list()->item(2)->text().contains("Dining"));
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
    for (Row r : {Row{1, 3}, Row{0, 2}, Row{2, 4}}) {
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
    window->selectrow(3);
    EXPECT_EQ(menu->currentrow(), 2);
    EXPECT_EQ(window->selectedrow(), 3);
}

TEST_F(ListWindowTest, DoubleClickReleasesTheDocumentAndChooses)
{
    frame().show();
    CountedNode shown(nullptr, deaths);
    window->setdocument(&shown);
    QListWidget* list = window->pane()->list();
    QPoint at = list->visualItemRect(list->item(1)).center();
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
    QListWidget* list = window->pane()->list();
    QPoint at = list->visualItemRect(list->item(list->count() - 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(window->itemforrow(list->count()), -1);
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
        text += "line " + std::to_string(i) + "\r\n";
    text += "last";
    window->settext(text);
    QPlainTextEdit* panel = window->pane()->panel();
    EXPECT_TRUE(panel->toPlainText().startsWith("line 1\nline 2\n"));
    EXPECT_FALSE(panel->toPlainText().contains('\r'));
    EXPECT_EQ(panel->textCursor().position(), 0);
    EXPECT_TRUE(panel->isReadOnly());
}

// A long document shows its start at once and the rest while events run,
// ending as one conversion of the whole text would: line breaks as line
// feeds, and all of it Latin-1 when bytes far into it are not UTF-8.
TEST_F(ListWindowTest, LongTextsShowTheirStartAtOnceAndEndWhole)
{
    std::string lines;
    for (int i = 1; i <= 100000; ++i)
        lines += "line " + std::to_string(i) + " caf\xc3\xa9\r\n";
    struct Case {
        const char* name;
        std::string text;
        bool utf8;
    } cases[] = {
        {"UTF-8 throughout", lines + "last", true},
        {"a Latin-1 byte at the end", lines + "last \xe9", false},
    };
    QPlainTextEdit* panel = window->pane()->panel();
    for (const Case& c : cases) {
        std::string unix;
        for (std::size_t i = 0; i < c.text.size(); ++i)
            if (!(c.text[i] == '\r' && c.text[i + 1] == '\n'))
                unix += c.text[i];
        QString whole = c.utf8 ? QString::fromUtf8(unix.data(), static_cast<qsizetype>(unix.size()))
                               : QString::fromLatin1(unix.data(), static_cast<qsizetype>(unix.size()));
        window->settext(c.text);
        EXPECT_TRUE(panel->toPlainText().startsWith(QString::fromUtf8("line 1 caf\xc3\xa9\nline 2 "))) << c.name;
        EXPECT_LT(panel->toPlainText().size(), whole.size()) << c.name;
        for (int i = 0; i < 1000 && panel->toPlainText().size() < whole.size(); ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(panel->toPlainText() == whole) << c.name;
        EXPECT_EQ(panel->textCursor().position(), 0) << c.name;
    }
    // Another text given while one loads replaces it for good.
    window->settext(lines);
    window->settext("short\r\ntext");
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(panel->toPlainText(), "short\ntext");
}

// Drags the sash from its place by dy pixels, as the mouse would.
void dragsash(Sash* sash, int dy)
{
    QPointF local(5, 2);
    QPointF global = sash->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sash, &press);
    QPointF moved = global + QPointF(0, dy);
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
    pane->resize(400, 300);
    ASSERT_EQ(pane->listheight(), 100);
    struct Row {
        const char* what;
        int dy;
        int height;
    };
    const Row rows[] = {
        {"down a little", 40, 140},
        {"above the top", -1000, 5},
        {"below the bottom", 1000, 295},
        {"back up", -95, 200},
    };
    for (const Row& row : rows) {
        dragsash(pane->sash(), row.dy);
        EXPECT_EQ(pane->listheight(), row.height) << row.what;
        EXPECT_EQ(pane->list()->geometry(), QRect(0, 0, 400, row.height)) << row.what;
        EXPECT_EQ(pane->sash()->geometry(), QRect(370, row.height + 2, 10, 5)) << row.what;
        EXPECT_EQ(pane->panel()->geometry().top(), row.height + 7) << row.what;
        EXPECT_EQ(pane->panel()->geometry().top() + pane->panel()->height(), std::max(300, row.height + 7))
            << row.what;
    }
}

}
