#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegion>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>

#include <string>

#include "tests/winui/guitest.h"

namespace {

// Set in the run this test starts under a real X server and window manager.
const char* const desktopflag = "WINUI_DESKTOP_RUN";

// A process the test started, ended again however the test ends.
class Started {
public:
    Started() = default;
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000)) {
                process.kill();
                process.waitForFinished(3000);
            }
        }
    }
    QProcess process;
};

// Each caption shows whole: the windows above it in the stacking order
// leave its title bar alone from its left edge to past the width its text needs.
void expectcaptionsreadable(QMdiArea* area, const char* arrangement)
{
    QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    for (qsizetype i = 0; i < stack.size(); ++i) {
        QMdiSubWindow* sub = stack[i];
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
        QRect bar(sub->pos(), QSize(sub->width(), height));
        QRegion seen(bar);
        for (qsizetype j = i + 1; j < stack.size(); ++j)
            seen -= QRegion(stack[j]->geometry());
        int needed = QFontMetrics(sub->font()).horizontalAdvance(sub->windowTitle()) + height * 2;
        QRect text(bar.topLeft(), QSize(std::min(bar.width(), needed), height));
        EXPECT_EQ(seen.intersected(text), QRegion(text))
            << arrangement << ": the caption of " << sub->windowTitle().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), area->viewport()->size()).contains(bar))
            << arrangement << ": " << sub->windowTitle().toStdString();
    }
}

class DesktopRun : public GuiTest {};

// The part that runs on the X server: three windows, the first opened
// maximised as it is when none was active, cascaded and then tiled.
TEST_F(DesktopRun, CascadeAndTileLeaveEveryCaptionReadable)
{
    if (!qEnvironmentVariableIsSet(desktopflag))
        GTEST_SKIP() << "runs inside DesktopTest.CascadeAndTileUnderAWindowManager, on its X server";
    frame().resize(1200, 850);
    frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    const char* captions[] = {"Campus Main Menu", "Campus Chat (3 notes) - Lost umbrella in the Library",
                              "comp.os.linux.misc (120 articles)"};
    for (const char* caption : captions)
        opentree()->setcaption(caption);
    QTest::qWait(100);
    ASSERT_TRUE(frame().mdiarea()->activeSubWindow()->isMaximized()) << "the last opened fills the area";
    struct Step {
        const char* name;
        std::vector<QString> item;
    } steps[] = {{"Cascade", {"&Window", "&Cascade"}}, {"Tile", {"&Window", "&Tile"}}};
    for (const Step& step : steps) {
        menuitem(step.item)->trigger();
        QTest::qWait(100);
        expectcaptionsreadable(frame().mdiarea(), step.name);
    }
}

// Xvfb with openbox on a display of its own; the arrangement is checked in
// a run of this program on it.
TEST(DesktopTest, CascadeAndTileUnderAWindowManager)
{
    QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty())
        GTEST_SKIP() << "needs Xvfb and openbox (the xvfb and openbox packages)";
    if (qEnvironmentVariableIsSet(desktopflag))
        GTEST_SKIP() << "already on the test's X server";

    Started server;
    // -displayfd: the server picks a free display and writes its number.
    server.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
    ASSERT_TRUE(server.process.waitForStarted(5000));
    QByteArray number;
    for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
        server.process.waitForReadyRead(100);
        number += server.process.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb told no display";
    QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    Started manager;
    manager.process.setProcessEnvironment(env);
    manager.process.start(openbox, {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.process.waitForStarted(5000));
    QTest::qWait(500);

    Started run;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(desktopflag), QStringLiteral("1"));
    run.process.setProcessEnvironment(env);
    run.process.setProcessChannelMode(QProcess::MergedChannels);
    run.process.start(QStringLiteral("/proc/self/exe"),
                      {QStringLiteral("--gtest_filter=DesktopRun.CascadeAndTileLeaveEveryCaptionReadable")});
    ASSERT_TRUE(run.process.waitForFinished(60000));
    std::string output = run.process.readAll().toStdString();
    EXPECT_EQ(run.process.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

}
