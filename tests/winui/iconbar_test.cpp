/*
 * Checks how a bar of buttons lays itself out, scrolls and paints, without a main frame around it.
 * Each test builds its own bar, fills it from the shared button order, and compares the labels
 * left showing with slices of one expected list. The layout cases are rows of a table, so a new
 * width or number of presses needs only a new row.
 */
#include <QAction>
#include <QTest>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "winui/actions.h"
#include "winui/iconbar.h"

namespace {

// Gives a bar standing alone the frame's buttons in their order.
void fill(IconBar& bar)
{
    for (const ActionDef* row : barorder()) {
        // The bar is the action's parent, so each action goes when its bar does.
        auto* a = new QAction(QString::fromLatin1(row->label), &bar);
        a->setData(row->number);
        bar.addbutton(a, QString::fromLatin1(row->icon));
    }
}

std::vector<QString> shownlabels(const IconBar& bar)
{
    std::vector<QString> shown;
    for (int i = 0; i < bar.buttoncount(); ++i)
        if (!bar.button(i)->isHidden())
            shown.push_back(bar.button(i)->label());
    return shown;
}

// The order matters as much as the names, since labels() picks its slices by position.
const std::vector<QString> all = {"Back", "Next", "Previous", "Write",  "Followup", "Go",
                                  "Junk", "Top",  "Save",     "Mail",   "Create",   "Find",
                                  "Info", "Reply", "Help",    "Search", "Delete"};

std::vector<QString> labels(std::size_t from, std::size_t count)
{
    // Counts from 0 and has no bounds check, so from + count must not pass 17; labels(15, 2) gives
    // Search and Delete.
    return {all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(from + count)};
}

TEST(IconBar, ButtonsAndArrowsHaveTheirSizes)
{
    IconBar bar(nullptr);
    fill(bar);
    ASSERT_EQ(bar.buttoncount(), 17);
    for (int i = 0; i < bar.buttoncount(); ++i)
        EXPECT_EQ(bar.button(i)->size(), QSize(42, 60)) << bar.button(i)->label().toStdString();
    EXPECT_EQ(bar.leftarrow()->size(), QSize(18, 60));
    EXPECT_EQ(bar.rightarrow()->size(), QSize(18, 60));
}

TEST(IconBar, LaysOutWhatFitsAndTheArrows)
{
    struct Row {
        const char* what;
        int width;
        int rightpresses;
        std::vector<QString> shown;
        bool left;
        bool right;
        int firstx;
    };
    // Each button takes 42 + 5; a button other than the last must also leave
    // room for the right arrow.
    const Row rows[] = {
        {"everything fits", 805, 0, all, false, false, 5},
        {"the last one misses by a pixel", 804, 0, labels(0, 16), false, true, 5},
        {"room for five", 300, 0, labels(0, 5), false, true, 5},
        {"five after one press", 300, 1, labels(1, 5), true, true, 28},
        {"the tail after many presses", 300, 40, labels(16, 1), true, false, 28},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        IconBar bar(nullptr);
    fill(bar);
        // Shown before resizing, because Qt holds back a hidden widget's resize event until it is
        // shown.
        bar.show();
        bar.resize(row.width, IconBar::barheight);
        for (int i = 0; i < row.rightpresses; ++i)
            QTest::mouseClick(bar.rightarrow(), Qt::LeftButton, Qt::NoModifier, QPoint(9, 20));
        EXPECT_EQ(shownlabels(bar), row.shown);
        EXPECT_EQ(!bar.leftarrow()->isHidden(), row.left);
        EXPECT_EQ(!bar.rightarrow()->isHidden(), row.right);
        // firstshown() counts from 1, button() from 0.
        int first = bar.firstshown() - 1;
        EXPECT_EQ(bar.button(first)->pos(), QPoint(row.firstx, 5));
        if (row.left) {
            EXPECT_EQ(bar.leftarrow()->pos(), QPoint(5, 5));
        }
        if (row.right) {
            EXPECT_EQ(bar.rightarrow()->pos(), QPoint(row.width - 18 - 5, 5));
        }
        // Nothing shown overlaps the right arrow or runs off the bar.
        for (int i = 0; i < bar.buttoncount(); ++i) {
            BarIcon* b = bar.button(i);
            if (b->isHidden())
                continue;
            // QRect::right() is the last pixel inside the rectangle, so it must be strictly less
            // than the width.
            EXPECT_LT(b->geometry().right(), row.width);
            if (row.right) {
                EXPECT_LT(b->geometry().right(), bar.rightarrow()->geometry().left());
            }
        }
    }
}

TEST(IconBar, ArrowsStopAtTheEndsAndTheFirstButtonSurvivesResizes)
{
    IconBar bar(nullptr);
    fill(bar);
    bar.show();
    bar.resize(300, IconBar::barheight);
    bar.scroll(8);
    EXPECT_EQ(bar.firstshown(), 1);
    // More steps than there are buttons, so the surplus ones must leave the last button first.
    for (int i = 0; i < 30; ++i)
        bar.scroll(38);
    EXPECT_EQ(bar.firstshown(), 17);
    bar.scroll(8);
    bar.resize(900, IconBar::barheight);
    // All seventeen would fit at 900, yet widening must not scroll the bar back.
    EXPECT_EQ(bar.firstshown(), 16);
    EXPECT_EQ(shownlabels(bar), labels(15, 2));
}

TEST(IconBar, PressedButtonPaintsItsOtherFace)
{
    IconBar bar(nullptr);
    fill(bar);
    BarIcon* b = bar.button(0);
    QImage up = b->grab().toImage();
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QImage down = b->grab().toImage();
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_NE(up, down);
    // Release must bring back exactly the first picture.
    EXPECT_EQ(b->grab().toImage(), up);
}

}
