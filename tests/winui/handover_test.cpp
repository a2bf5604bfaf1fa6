#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/node.h"
#include "tests/support/fakeserver.h"
#include "tests/winui/guitest.h"
#include "winui/mdiapp.h"
#include "winui/qtmain.h"

namespace {

class Handover : public GuiTest {
protected:
    // The next command the engine would take, or quit when none comes in time.
    Command nextcommand()
    {
        QTimer::singleShot(10000, [this] { fe->store(Command(op::quit)); });
        Node* current = nullptr;
        return fe->waitforcommand(current);
    }
};

// The running program is this test's window; the second start is the real
// program, started with an address in the same working directory.
TEST_F(Handover, SecondStartWithAnAddressOpensItInTheRunningWindow)
{
    FakeServer server({fake::expect("/library"), fake::sendlines({"0Opening hours\t/hours\th\t70", "."})});
    MDIApp running;
    ASSERT_TRUE(running.listen(&frame()));
    takehandovers(running, *fe);
    QSignalSpy raised(&running, &MDIApp::raiserequested);

    QString address = QStringLiteral("gopher://127.0.0.1:%1/1/library").arg(server.port());
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A display, so the second start takes the window's way rather than the terminal's.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(QDir::currentPath());
    second.start(QStringLiteral(WINMORLO_BINARY), {address});

    Command handed = nextcommand();
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(raised.count(), 1) << "the running window comes to the front";
    ASSERT_EQ(handed.code(), op::open);
    EXPECT_EQ(handed.argument().str(), address.toStdString());

    Node* opened = dispatch(handed);
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(frame().listwindows().size(), 1u);
    EXPECT_EQ(frame().listwindows()[0]->menu(), opened);
    EXPECT_EQ(opened->name(), "library");
    EXPECT_TRUE(server.waitdone());
    EXPECT_EQ(server.failures(), std::vector<std::string>{});
}

// What a later start sends is read as lines: a line feed inside an address
// cannot make a second request, and the address still arrives whole, to be
// refused where it is read.
TEST_F(Handover, AddressIsOneRequestWhateverItHolds)
{
    QString name = QString::fromStdString((dir.path() / "instance").string());
    MDIApp running(name);
    ASSERT_TRUE(running.listen(&frame()));
    QSignalSpy opened(&running, &MDIApp::openrequested);
    QSignalSpy raised(&running, &MDIApp::raiserequested);

    EXPECT_TRUE(MDIApp(name).raiserunning("gopher://h/1/a\nraise\nopen gopher://evil/"));
    ASSERT_TRUE(opened.wait(2000));
    EXPECT_EQ(opened.takeFirst().at(0).toByteArray(), QByteArray("gopher://h/1/a\rraise\ropen gopher://evil/"));

    QByteArray huge = "gopher://h/0/" + QByteArray(100000, 'a');
    EXPECT_TRUE(MDIApp(name).raiserunning(huge));
    ASSERT_TRUE(opened.wait(2000));
    QByteArray cut = opened.takeFirst().at(0).toByteArray();
    EXPECT_TRUE(huge.startsWith(cut));
    EXPECT_GT(cut.size(), 4096) << "still too long, so refused as such";

    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(raised.count(), 2);
}

}
