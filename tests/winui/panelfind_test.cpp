#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <utility>
#include <vector>

#include "tests/winui/guitest.h"
#include "winui/listpane.h"

namespace {

class PanelFindTest : public GuiTest {
protected:
    PanelFindTest()
    {
        window = opentree();
        frame().show();
        panel()->setPlainText("Term dates\nThe autumn term begins in October.\nterm ends in December.");
        panel()->setFocus();
        QApplication::processEvents();
    }
    QPlainTextEdit* panel() const { return window->pane()->panel(); }
    // Where the selection is: its start and its text.
    std::pair<int, QString> selected() const
    {
        QTextCursor c = panel()->textCursor();
        return {c.selectionStart(), c.selectedText()};
    }
    std::vector<int> highlighted() const
    {
        std::vector<int> starts;
        for (const QTextEdit::ExtraSelection& mark : panel()->extraSelections())
            starts.push_back(mark.cursor.selectionStart());
        return starts;
    }

    ListWindow* window = nullptr;
};

}

TEST_F(PanelFindTest, CtrlFFindsAndHighlightsAndF3StepsOnAndBack)
{
    whenmodal("Find", [](QWidget* box) {
        auto* input = static_cast<QInputDialog*>(box);
        input->setTextValue("TERM");
        input->accept();
    });
    QTest::keyClick(panel(), Qt::Key_F, Qt::ControlModifier);
    // The dialog has gone: the frame is the active window again, as on a desktop.
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    EXPECT_EQ(selected(), std::make_pair(0, QString("Term")));
    EXPECT_EQ(highlighted(), (std::vector<int>{0, 22, 46}));

    QTest::keyClick(panel(), Qt::Key_F3);
    EXPECT_EQ(selected(), std::make_pair(22, QString("term")));
    QTest::keyClick(panel(), Qt::Key_F3);
    EXPECT_EQ(selected().first, 46);
    // Past the end it comes round to the first again, and back from there to the last.
    QTest::keyClick(panel(), Qt::Key_F3);
    EXPECT_EQ(selected().first, 0);
    QTest::keyClick(panel(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(selected().first, 46);

    // A new document drops the old highlights; text that is nowhere says so.
    panel()->setPlainText("Lunch at noon.");
    EXPECT_TRUE(highlighted().empty());
    QTest::keyClick(panel(), Qt::Key_F3);
    EXPECT_EQ(fe->status().str(), "Not found: TERM");
    EXPECT_FALSE(panel()->textCursor().hasSelection());
}
