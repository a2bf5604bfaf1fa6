#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTreeView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cancel.h"
#include "engine/settings.h"
#include "engine/options.h"
#include "winui/about.h"
#include "winui/deferredicons.h"
#include "winui/startupform.h"
#include "tests/winui/guitest.h"
#include "winui/hostsdialog.h"
#include "winui/iconbar.h"
#include "winui/lineinput.h"
#include "winui/listwindow.h"
#include "winui/windowhelp.h"

namespace {

// Stands in the pending slot before an action, to tell "stored nothing" apart
// from "stored the no-op code".
const Command sentinel(op::print, "untouched");

// What one input may do to the front end; check tests each case against the pending slot and
// int_flag.
enum class Effect { stores, nothing, interrupts };

struct Expect {
    Effect effect;
    std::int16_t code = op::none;
};

Expect stores(std::int16_t code) { return {Effect::stores, code}; }
const Expect nothing{Effect::nothing};
const Expect interrupts{Effect::interrupts};

class FrameTest : public GuiTest {
protected:
    void check(const Expect& expect, const std::string& what)
    {
        SCOPED_TRACE(what);
        switch (expect.effect) {
        case Effect::stores:
            EXPECT_EQ(fe->pending().code(), expect.code);
            EXPECT_FALSE(cancel::pressed());
            break;
        case Effect::nothing:
            EXPECT_EQ(fe->pending().code(), sentinel.code());
            EXPECT_EQ(fe->pending().argument().str(), "untouched");
            EXPECT_FALSE(cancel::pressed());
            break;
        case Effect::interrupts:
            EXPECT_EQ(fe->pending().code(), sentinel.code());
            EXPECT_TRUE(cancel::pressed());
            break;
        }
    }
};

TEST_F(FrameTest, MenuBarHasItsPopupsInOrder)
{
    std::vector<QString> titles;
    for (QAction* a : frame().menuBar()->actions())
        if (!a->isSeparator())
            titles.push_back(a->text());
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Edit", "&Object", "&Locations", "&People", "&View",
                                            "&Window", "&Help"}));
    EXPECT_EQ(frame().windowTitle(), "Morlo for Windows");
}

TEST_F(FrameTest, HelpStandsAtTheRightEdgeOfTheMenuBar)
{
    frame().resize(900, 600);
    frame().show();
    // The bar gets its geometry only when the pending layout and show events have run.
    QApplication::processEvents();
    QMenuBar* bar = frame().menuBar();
    QRect window = bar->actionGeometry(menuitem({"&Window"}));
    QRect help = bar->actionGeometry(menuitem({"&Help"}));
    ASSERT_FALSE(help.isEmpty());
    EXPECT_GT(help.left(), window.right());
    EXPECT_GE(help.right(), bar->width() - 20);
    EXPECT_LE(help.right(), bar->width());
}

// Help > Help describes the window itself, its menus with their keys and
// its icon bar, and stores nothing for the engine.
TEST_F(FrameTest, HelpDescribesTheWindow)
{
    QString text;
    QString title;
    whenmodal([&](QWidget* box) {
        title = box->windowTitle();
        text = static_cast<WindowHelp*>(box)->text()->toPlainText();
        static_cast<QDialog*>(box)->reject();
    });
    fe->store(sentinel);
    menuitem({"&Help", "&Help"})->trigger();
    EXPECT_EQ(title, "Help");
    for (const char* part : {"Tab moves the keys between the list and the text", "Esc or Alt+Left",
                             "The Object menu:", "  Reply", "  Junk (Del", "The icon bar, left to right:", "  Back"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("-->")) << "the terminal's pointer is not the window's";
    EXPECT_EQ(fe->pending().argument().str(), "untouched");
}

TEST_F(FrameTest, MenuItemsStoreTheirOpCodes)
{
    struct Row {
        std::vector<QString> path;
        Expect expect;
    };
    const Row rows[] = {
        {{"&File", "&Open", "&FTP"}, stores(op::ftp)},
        {{"&File", "&Open", "&Gopher"}, stores(op::gopher)},
        {{"&File", "&Open", "&Inbox"}, stores(op::inbox)},
        {{"&File", "&Open", "&Mail"}, stores(op::mail)},
        {{"&File", "&Save"}, stores(op::save)},
        {{"&File", "&Print"}, stores(op::print)},
        {{"&File", "E&xit"}, stores(op::quit)},
        {{"&Edit", "&Delete"}, stores(op::remove)},
        {{"&Edit", "&Find"}, stores(op::find)},
        {{"&Object", "&Next"}, stores(op::next)},
        {{"&Object", "&Forward"}, stores(op::forward)},
        {{"&Object", "&Previous"}, stores(op::previous)},
        {{"&Object", "&Modify"}, stores(op::modify)},
        {{"&Object", "&Reply"}, stores(op::reply)},
        {{"&Object", "&Followup"}, stores(op::followup)},
        {{"&Object", "&Join"}, stores(op::join)},
        {{"&Object", "Ju&nk"}, stores(op::junk)},
        {{"&Object", "&Unjoin"}, stores(op::forget)},
        {{"&Object", "&Write"}, stores(op::write)},
        {{"&Object", "&Create"}, stores(op::create)},
        {{"&Locations", "&Top"}, stores(op::top)},
        {{"&Locations", "&Go"}, stores(op::go)},
        {{"&Locations", "&Newsgroup"}, stores(op::newsgroup)},
        {{"&Locations", "&Bookmark"}, stores(op::bookmarkrow)},
        {{"&Locations", "Boo&kmarks"}, stores(op::bookmarks)},
        {{"&Locations", "Move &Up"}, stores(op::moveup)},
        {{"&Locations", "Move &Down"}, stores(op::movedown)},
        {{"&Locations", "&Export Bookmarks..."}, stores(op::exportmarks)},
        {{"&Locations", "&Import Bookmarks..."}, stores(op::importmarks)},
        {{"&Locations", "&History"}, stores(op::history)},
        {{"&People", "&Who"}, nothing},
        {{"&People", "&Message"}, nothing},
        {{"&Help", "&Online Manual"}, stores(op::help)},
        {{"&Help", "&Describe"}, stores(op::info)},
    };
    for (const Row& row : rows) {
        std::string what = row.path.back().toStdString();
        QAction* a = menuitem(row.path);
        ASSERT_NE(a, nullptr) << what;
        fe->store(sentinel);
        cancel::reset();
        a->trigger();
        check(row.expect, what);
    }
}

TEST_F(FrameTest, MenuItemsShowTheirKeys)
{
    struct Row {
        std::vector<QString> path;
        QString key;
    };
    const Row rows[] = {
        {{"&File", "&Save"}, "Ctrl+S"},        {{"&File", "E&xit"}, "Ctrl+X"},
        {{"&Object", "Ju&nk"}, "Del"},         {{"&Object", "&Create"}, "Ins"},
        {{"&Locations", "&Top"}, "Ctrl+T"},    {{"&Locations", "&Go"}, "Ctrl+G"},
        {{"&Help", "&Online Manual"}, "F1"},   {{"&File", "&Print"}, ""},
        {{"&Locations", "&Bookmark"}, "Ctrl+D"},
    };
    for (const Row& row : rows) {
        QAction* a = menuitem(row.path);
        ASSERT_NE(a, nullptr) << row.path.back().toStdString();
        EXPECT_EQ(a->shortcut().toString(), row.key) << row.path.back().toStdString();
    }
}

// Who and Message have no server behind them: they stay greyed with no
// window, and logged in before an object that takes every command, and
// their tip and the window's help say why.
TEST_F(FrameTest, PeopleItemsAreGreyedWhereverTheUserIs)
{
    const User before = user();
    auto greyed = [this](const char* state) {
        frame().refreshcommands();
        for (const QString& item : {QString("&Who"), QString("&Message")}) {
            QAction* a = menuitem({"&People", item});
            EXPECT_FALSE(a->isEnabled()) << state << ": " << item.toStdString();
            EXPECT_TRUE(a->toolTip().startsWith("no server of this system can")) << a->toolTip().toStdString();
            fe->store(sentinel);
            a->trigger();
            check(nothing, state);
        }
    };
    greyed("no window");
    user().loggedin = true;
    user().loginname = "pat";
    opentree();
    greyed("logged in, an object that takes everything");
    user() = before;

    QString help = WindowHelp::helptext();
    EXPECT_TRUE(help.contains("  Who (greyed: no server of this system can list the people who are on)"))
        << help.toStdString();
    EXPECT_TRUE(help.contains("  Message (greyed: "));
}

TEST_F(FrameTest, NewAsksForTheMainMenuOfTheInitialServer)
{
    settings().initialhost = "gopher.example";
    settings().initialport = 7070;
    settings().initialpath = "/start";
    QAction* a = menuitem({"&File", "&New"});
    ASSERT_NE(a, nullptr);
    a->trigger();
    EXPECT_EQ(fe->pending().code(), op::gopher);
    // A Gopher menu line: type 1 for a menu with the title right behind it, then selector, host
    // and port, each after a tab.
    EXPECT_EQ(fe->pending().argument().str(), "1Main Menu\t/start\tgopher.example\t7070");
    settings() = Settings();
}

TEST_F(FrameTest, ConfigItemEditsTheHostsThroughTheConfigurationDialog)
{
    settings() = Settings();
    bool configured = false;
    whenmodal("Configuration", [&configured](QWidget* config) {
        // Set up inside the outer callback and before the click, because the click returns only
        // when the hosts dialog has closed. The configuration dialog is then still open and needs
        // its own Ok.
        whenmodal("Morlo Hosts", [](QWidget* hosts) {
            auto* dialog = static_cast<HostsDialog*>(hosts);
            EXPECT_EQ(dialog->edit(0)->text(), "localhost");
            EXPECT_EQ(dialog->edit(1)->text(), "8337");
            dialog->edit(0)->setText("gopher.example");
            dialog->edit(1)->setText("70");
            dialog->accept();
        });
        static_cast<ConfigDialog*>(config)->button("&Hosts ...")->click();
        configured = true;
        static_cast<ConfigDialog*>(config)->button("&Ok")->click();
    });
    fe->store(sentinel);
    menuitem({"&Edit", "&Config"})->trigger();
    EXPECT_TRUE(configured);
    EXPECT_EQ(settings().initialhost.str(), "gopher.example");
    EXPECT_EQ(settings().initialport, 70);
    // Configuring is done within the front end, so no command may reach the engine.
    EXPECT_EQ(fe->pending().argument().str(), "untouched");
    settings() = Settings();
}

TEST_F(FrameTest, AboutItemOpensTheAboutBox)
{
    QString title;
    bool named = false;
    whenmodal([&](QWidget* box) {
        title = box->windowTitle();
        for (QLabel* l : box->findChildren<QLabel*>())
            named = named || l->text() == "Morlo for Windows";
        for (QPushButton* b : box->findChildren<QPushButton*>())
            if (b->text() == "&Ok")
                b->click();
    });
    fe->store(sentinel);
    menuitem({"&Help", "&About..."})->trigger();
    EXPECT_EQ(title, "About");
    EXPECT_TRUE(named);
    EXPECT_EQ(fe->pending().argument().str(), "untouched");
}

TEST_F(FrameTest, WindowMenuOffersTheMdiActionsAndTheOpenWindows)
{
    ListWindow* w = opentree();
    w->setcaption("Campus Main Menu");
    QMenu* menu = menuitem({"&Window"})->menu();
    // Sends the signal Qt gives when a menu opens, so the window list is there without popping the
    // menu up.
    emit menu->aboutToShow();
    std::vector<QString> texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts.push_back(a->text());
    EXPECT_EQ(texts, (std::vector<QString>{"&Tile", "&Cascade", "Close &All", "Arrange &Icons",
                                           "&1 Campus Main Menu"}));
}

TEST_F(FrameTest, AcceleratorKeysStoreTheirOpCodes)
{
    ListWindow* w = opentree();
    QTreeView* list = w->pane()->list();
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Expect expect;
        // The text panel keeps the keys that scroll it.
        std::optional<Expect> inpanel = std::nullopt;
    };
    const Row rows[] = {
        {Qt::Key_Escape, Qt::NoModifier, stores(op::up)},
        {Qt::Key_Left, Qt::AltModifier, stores(op::up)},
        {Qt::Key_S, Qt::ControlModifier, stores(op::save)},
        {Qt::Key_Backspace, Qt::NoModifier, stores(op::help)},
        {Qt::Key_H, Qt::ControlModifier, stores(op::help)},
        {Qt::Key_F1, Qt::NoModifier, stores(op::help)},
        {Qt::Key_Left, Qt::NoModifier, stores(op::leave)},
        {Qt::Key_Right, Qt::NoModifier, stores(op::select)},
        {Qt::Key_Up, Qt::NoModifier, stores(op::lineup), nothing},
        {Qt::Key_Down, Qt::NoModifier, stores(op::linedown), nothing},
        {Qt::Key_X, Qt::ControlModifier, stores(op::quit)},
        {Qt::Key_G, Qt::ControlModifier, stores(op::go)},
        {Qt::Key_T, Qt::ControlModifier, stores(op::top)},
        {Qt::Key_Delete, Qt::NoModifier, stores(op::junk)},
        {Qt::Key_Insert, Qt::NoModifier, stores(op::create)},
        {Qt::Key_Home, Qt::NoModifier, stores(op::top)},
        {Qt::Key_End, Qt::NoModifier, stores(op::go)},
        {Qt::Key_C, Qt::ControlModifier, interrupts},
        {Qt::Key_Pause, Qt::ControlModifier, interrupts},
        // Enter opens the list's row; in the text it does nothing.
        {Qt::Key_Return, Qt::NoModifier, stores(op::choose), nothing},
        {Qt::Key_Enter, Qt::KeypadModifier, stores(op::choose), nothing},
        {Qt::Key_PageDown, Qt::NoModifier, stores(op::download), nothing},
        {Qt::Key_PageUp, Qt::NoModifier, stores(op::none), nothing},
        {Qt::Key_A, Qt::NoModifier, nothing},
        {Qt::Key_S, Qt::NoModifier, nothing},
    };
    // Keys reach the accelerators wherever the focus is in the frame.
    QWidget* panel = w->pane()->panel();
    for (QWidget* target : {static_cast<QWidget*>(list), panel})
        for (const Row& row : rows) {
            fe->store(sentinel);
            cancel::reset();
            QTest::keyClick(target, row.key, row.mods);
            const Expect& expect = target == panel && row.inpanel ? *row.inpanel : row.expect;
            check(expect, QKeySequence(row.key | row.mods).toString().toStdString() + " in " +
                              target->objectName().toStdString());
        }
    cancel::reset();
}

TEST_F(FrameTest, CtrlBreakFromTheXKeyboardInterrupts)
{
    ListWindow* w = opentree();
    fe->store(sentinel);
    cancel::reset();
    // What X delivers for Ctrl+Pause: the keysym Break and no Qt key.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::ControlModifier, 0x6e, 0xff6b, 0x4);
    QApplication::sendEvent(w->pane()->list(), &press);
    check(interrupts, "Ctrl+Break");
    cancel::reset();
}

TEST_F(FrameTest, KeysInADialogStayInTheDialog)
{
    LineInput box("Destination", "abc", &frame());
    box.show();
    fe->store(sentinel);
    // In the frame these keys would store top and junk. Here Home moves the cursor before the a
    // and Delete removes it, abc becoming bc.
    QTest::keyClick(box.edit(), Qt::Key_Home);
    QTest::keyClick(box.edit(), Qt::Key_Delete);
    EXPECT_EQ(box.edit()->text(), "bc");
    EXPECT_EQ(fe->pending().argument().str(), "untouched");
}

TEST_F(FrameTest, UpAndDownMoveTheSelectionWithinTheList)
{
    ListWindow* w = opentree();
    for (const char* line : {"0First", "0Second", "0Third"})
        w->addline(line);
    w->selectrow(1);
    QTreeView* list = w->pane()->list();

    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(w->selectedrow(), 1);
    EXPECT_EQ(fe->pending().code(), op::lineup);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(w->selectedrow(), 3);
    EXPECT_EQ(fe->pending().code(), op::linedown);
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(w->selectedrow(), 2);
}

TEST_F(FrameTest, IconButtonsStoreTheirOwnOpCodes)
{
    struct Row {
        const char* label;
        Expect expect;
    };
    // The rows stand in the order of the bar, as button i is compared with row i. Back stores up,
    // not the leave of the Left key, and Find and Search share one code.
    const Row rows[] = {
        {"Back", stores(op::up)},       {"Next", stores(op::next)},     {"Previous", stores(op::previous)},
        {"Write", stores(op::write)},   {"Followup", stores(op::followup)}, {"Go", stores(op::go)},
        {"Junk", stores(op::junk)},     {"Top", stores(op::top)},       {"Save", stores(op::save)},
        {"Mail", stores(op::mail)},     {"Create", stores(op::create)}, {"Find", stores(op::find)},
        {"Info", stores(op::info)},     {"Reply", stores(op::reply)},   {"Help", stores(op::help)},
        {"Search", stores(op::find)},   {"Delete", stores(op::remove)},
    };
    frame().resize(1000, 600);
    frame().show();
    QApplication::processEvents();
    IconBar* bar = frame().iconbar();
    // Fatal, because a longer bar would read past the end of rows.
    ASSERT_EQ(bar->buttoncount(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < bar->buttoncount(); ++i) {
        BarIcon* b = bar->button(i);
        const Row& row = rows[i];
        EXPECT_EQ(b->label(), row.label);
        fe->store(sentinel);
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        check(row.expect, row.label);
    }
}

TEST_F(FrameTest, ButtonReleasedOutsideItsIconStoresNothing)
{
    BarIcon* next = frame().iconbar()->button(1);
    fe->store(sentinel);
    QTest::mousePress(next, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(next->pressed());
    // The release is still inside the widget, five pixels below the icon area, and that is enough
    // to cancel the click while the pressed state ends.
    QTest::mouseRelease(next, Qt::LeftButton, Qt::NoModifier, QPoint(20, next->iconareaheight() + 5));
    EXPECT_FALSE(next->pressed());
    check(nothing, "released on the label");
}

TEST_F(FrameTest, TwoCommandsWhileBusyKeepOnlyTheLast)
{
    ListWindow* w = opentree();
    QWidget* list = w->pane()->list();
    // The user acts while the engine works; the busy tick handles the events
    // but leaves the command for the next wait.
    QApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier));
    // postEvent takes ownership of the events, so they are made with new, and they stay queued
    // until busy runs them. Save is stored first and junk overwrites it, as there is one slot.
    QApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
    fe->busy();
    EXPECT_EQ(fe->pending().code(), op::junk);

    Node* current = nullptr;
    // Taking the command leaves the slot at op::none and sets current to the menu of the active
    // window.
    Command taken = fe->waitforcommand(current);
    EXPECT_EQ(taken.code(), op::junk);
    EXPECT_EQ(current, w->menu());
    EXPECT_EQ(fe->pending().code(), op::none);
}

TEST_F(FrameTest, ClosingTheFrameAsksTheEngineToQuit)
{
    frame().show();
    // close answers false because the frame refuses the event: the window stays and the engine
    // gets quit as a command instead.
    EXPECT_FALSE(frame().close());
    EXPECT_EQ(fe->pending().code(), op::quit);
}

TEST_F(FrameTest, StatusLineShowsTheStatus)
{
    fe->setstatus("Connecting to gopher.example");
    EXPECT_EQ(frame().statusline()->text(), "Connecting to gopher.example");
    EXPECT_TRUE(frame().statusline()->isReadOnly());
}

TEST_F(FrameTest, EngineClosingAWindowDeletesItsWholeTree)
{
    ListWindow* w = opentree();
    fe->closewindow(w);
    // deaths goes up when a counted node is destroyed; 2 stands for the whole tree that opentree
    // made.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(fe->activewindow(), nullptr);
    EXPECT_TRUE(frame().listwindows().empty());
}

TEST_F(FrameTest, UserClosingAWindowDeletesItsTreeWhenTheEngineWaits)
{
    ListWindow* w = opentree();
    // Closed by the user while the engine is waiting for a command.
    QTimer::singleShot(0, w, [w] { w->close(); });
    // waitforcommand returns only with a command, so one is stored 20 ms later, after the close
    // has been handled.
    QTimer::singleShot(20, [this] { fe->store(Command(op::top)); });
    Node* current = nullptr;
    fe->waitforcommand(current);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(current, nullptr);
    EXPECT_TRUE(frame().listwindows().empty());
}

TEST_F(FrameTest, WindowClosedWhileBusyKeepsItsTreeUntilTheNextWait)
{
    ListWindow* w = opentree();
    fe->busy();
    // The window is closed while the engine counts as busy, so its nodes must survive: they are
    // deleted only in a wait that runs events. The first wait below has its command ready and
    // leaves them; the second has to wait for the timer.
    w->close();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(fe->activewindow(), w);

    fe->store(Command(op::next));
    Node* current = nullptr;
    EXPECT_EQ(fe->waitforcommand(current).code(), op::next);
    EXPECT_EQ(current, w->menu());
    EXPECT_EQ(deaths, 0) << "the command was already waiting, so no events ran";
    QTimer::singleShot(0, [this] { fe->store(Command(op::top)); });
    fe->waitforcommand(current);
    EXPECT_EQ(deaths, 2);
    EXPECT_TRUE(frame().listwindows().empty());
}

TEST_F(FrameTest, FirstWindowOpensMaximisedAndLaterOnesNormal)
{
    ListWindow* first = opentree();
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(first->windowTitle(), "Wait...");
    EXPECT_EQ(first->pane()->panel()->toPlainText(), "Please wait...");
    ListWindow* second = opentree();
    EXPECT_EQ(fe->activewindow(), second);
    fe->closewindow(second);
    fe->closewindow(first);
    // With no window left, the next one counts as first again.
    ListWindow* again = opentree();
    EXPECT_TRUE(again->isMaximized());
}

TEST_F(FrameTest, WindowThatTakesOverFromAMaximisedOneIsMaximised)
{
    frame().show();
    ListWindow* first = opentree();
    ListWindow* second = opentree();
    ASSERT_TRUE(second->isMaximized());
    fe->closewindow(second);
    QApplication::processEvents();
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(frame().mdiarea()->activeSubWindow(), first);

    // A window the user had restored stays as it was.
    ListWindow* third = opentree();
    // Restored by hand, the third window must not pass a maximised state on to the first when it
    // closes.
    third->showNormal();
    fe->closewindow(third);
    QApplication::processEvents();
    EXPECT_FALSE(first->isMaximized());
}

TEST_F(FrameTest, RendersTheMainWindowToAPicture)
{
    frame().resize(1000, 680);
    frame().show();
    ListWindow* w = opentree();
    w->setcaption("Main Menu");
    // Rows as a Gopher menu shows them.
    const char* rows[] = {"About the Campus...", "The Library...", "Term dates", "Search the phone book  <?>",
                          "Files...", "Campus Newsletter, this week"};
    for (const char* r : rows)
        w->addline(r);
    w->selectrow(3);
    w->settext("Term dates\n\nAutumn term begins on the first Monday of October.\n"
               "Spring term begins on the second Monday of January.\n"
               "Summer term begins after the Easter break.");
    fe->setstatus("Viewing Term dates");
    QApplication::processEvents();
    QImage shot = frame().grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QString path = QStringLiteral(WINUI_TEST_OUTPUT) + "/mainwindow.png";
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), frame().size());
}

// The icons are read from their files only when drawn; each must still come
// out as a picture, greyed where the command is.
TEST_F(FrameTest, IconsAreDrawnFromTheirFilesWhenAsked)
{
    auto opaque = [](const QPixmap& pixmap) {
        QImage image = pixmap.toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0;
        return count;
    };
    int drawn = 0;
    for (QAction* a : frame().findChildren<QAction*>()) {
        if (a->icon().isNull())
            continue;
        SCOPED_TRACE(a->text().toStdString());
        QPixmap normal = a->icon().pixmap(16, 16);
        EXPECT_EQ(normal.size(), QSize(16, 16));
        EXPECT_GT(opaque(normal), 16) << "a face, not an empty square";
        QImage greyed = a->icon().pixmap(16, 16, QIcon::Disabled).toImage();
        EXPECT_NE(greyed, normal.toImage()) << "a greyed command's icon looks greyed";
        ++drawn;
    }
    EXPECT_GE(drawn, 10) << "the commands of the icon bar have icons";
    QPixmap program = programicon().pixmap(48, 48);
    EXPECT_EQ(program.size(), QSize(48, 48));
    EXPECT_GT(opaque(program), 48 * 4);
}

// The style's own icons, made only when drawn, come out as the style draws
// them, also when the widget that asked is gone by then.
TEST(DeferredIconStyle, IconsAreTheStylesOwnWhenDrawn)
{
    DeferredIconStyle deferred(QStringLiteral("Fusion"));
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(fusion);
    for (QStyle::StandardPixmap which : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarCloseButton,
                                         QStyle::SP_TitleBarMaxButton, QStyle::SP_DialogOkButton}) {
        SCOPED_TRACE(int(which));
        QIcon icon;
        {
            QWidget asker;
            icon = deferred.standardIcon(which, nullptr, &asker);
        }
        QImage expected = fusion->standardIcon(which).pixmap(16, 16).toImage();
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(icon.pixmap(16, 16).toImage(), expected);
        EXPECT_FALSE(icon.isNull());
    }
}

TEST_F(FrameTest, CascadedWindowsKeepAUsableSize)
{
    frame().show();
    std::vector<ListWindow*> windows;
    for (int i = 0; i < 3; ++i)
        windows.push_back(opentree());
    QApplication::processEvents();
    menuitem({"&Window", "&Cascade"})->trigger();
    QApplication::processEvents();
    QSize area = frame().mdiarea()->viewport()->size();
    // Cascading gives each window three quarters of the area: 1000 by 600 gives 750 by 450.
    QSize expected = area * 3 / 4;
    // Starts outside the area, so a first window at 0,0 also counts as further right and down.
    QPoint previous(-1, -1);
    for (QMdiSubWindow* sub : frame().mdiarea()->subWindowList()) {
        EXPECT_EQ(sub->size(), expected);
        EXPECT_GT(sub->x(), previous.x());
        EXPECT_GT(sub->y(), previous.y());
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(sub->geometry())) << "each one whole in the area";
        previous = sub->pos();
    }
}

TEST_F(FrameTest, CaptionsNameTheMenuAndTheDocumentAndTellWindowsApart)
{
    ListWindow* first = opentree();
    ListWindow* second = opentree();
    ListWindow* other = opentree();
    first->setcaption("Main Menu");
    // The second window with this caption gets a number, :2, while the first keeps the bare name.
    second->setcaption("Main Menu");
    other->setcaption("Library");
    EXPECT_EQ(first->windowTitle(), "Main Menu");
    EXPECT_EQ(second->windowTitle(), "Main Menu:2");
    EXPECT_EQ(other->windowTitle(), "Library");

    // A local node shown as document; the window has to let go of it with setdocument(nullptr)
    // before the test ends and destroys it.
    CountedNode shown(nullptr, deaths);
    shown.setname("Term dates");
    second->setdocument(&shown);
    second->settext("Autumn term begins in October.");
    EXPECT_EQ(second->windowTitle(), "Main Menu:2 - Term dates");
    second->setdocument(nullptr);
    second->settext("");
    EXPECT_EQ(second->windowTitle(), "Main Menu:2");

    fe->closewindow(first);
    // With the first Main Menu gone the name is unique again and the number falls away.
    EXPECT_EQ(second->windowTitle(), "Main Menu");
}

TEST_F(FrameTest, StatusOfAStepEndsWhenItsFormOpens)
{
    fe->setstatus("Receiving query...");
    QString during;
    whenmodal([&](QWidget* box) {
        // Read while the box is up, since the point is that the old step's status is gone by then.
        during = frame().statusline()->text();
        static_cast<LineInput*>(box)->reject();
    });
    String value;
    fe->askline("Which study room?", value);
    EXPECT_EQ(during, "");
}

TEST_F(FrameTest, UserLineShowsWhoIsLoggedIn)
{
    EXPECT_EQ(frame().userline()->text(), "Public");
    user().loggedin = true;
    user().loginname = "demo";
    user().fullname = "Demo User";
    // The login is set in the global user record, and the line is compared after refreshbar. It
    // shows the full name first and the login name in brackets.
    fe->refreshbar();
    EXPECT_EQ(frame().userline()->text(), "Demo User (demo)");
    setplaceholderuser();
    fe->refreshbar();
    EXPECT_EQ(frame().userline()->text(), "Public");
}

TEST_F(FrameTest, FrameTakesTheKeyboardBackWhenADialogCloses)
{
    frame().show();
    ListWindow* w = opentree();
    QApplication::setActiveWindow(&frame());
    w->pane()->list()->setFocus();
    // Declared outside the callback so that it is still there as the active window when the box
    // has closed.
    QWidget elsewhere;
    whenmodal([&](QWidget* box) {
        // Without a window manager the focus ends on no window of ours.
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        static_cast<LineInput*>(box)->accept();
    });
    String value;
    fe->askline("Destination", value);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &frame());
    EXPECT_EQ(QApplication::focusWidget(), w->pane()->list());
}

TEST_F(FrameTest, BoxesAreDialogsWithoutMaximiseButtons)
{
    AboutBox about(&frame());
    StartupForm startup(&frame());
    LineInput line("Destination", "", &frame());
    for (QDialog* box : {static_cast<QDialog*>(&about), static_cast<QDialog*>(&startup),
                         static_cast<QDialog*>(&line)}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->windowType(), Qt::Dialog);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
    }
    about.show();
    startup.show();
    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "the small boxes keep their size";
    EXPECT_EQ(startup.minimumSize(), startup.maximumSize());
}

TEST_F(FrameTest, AboutBoxShowsTheVersion)
{
    AboutBox box(&frame());
    // Found by object name, not by its text, since the text is what is being tested.
    auto* version = box.findChild<QLabel*>("version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), "Version " WINMORLO_TEST_VERSION);
}

// View > Tabs shows the windows as tabs, and the choice holds after a restart.
TEST_F(FrameTest, TabbedViewIsKeptAcrossARestart)
{
    options::clear();
    EXPECT_FALSE(frame().tabbed());
    for (bool on : {true, false}) {
        QAction* tabs = menuitem({"&View", "&Tabs"});
        ASSERT_NE(tabs, nullptr);
        tabs->trigger();
        EXPECT_EQ(frame().tabbed(), on);
        EXPECT_EQ(frame().mdiarea()->viewMode(), on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);

        // A restart: a new front end, the settings read afresh from the file.
        fe.reset();
        setfrontend(nullptr);
        options::clear();
        options::load();
        fe = std::make_unique<QtFrontEnd>();
        setfrontend(fe.get());
        EXPECT_EQ(frame().tabbed(), on) << (on ? "tabs" : "windows");
        EXPECT_EQ(menuitem({"&View", "&Tabs"})->isChecked(), on);
    }
    options::clear();
}

TEST_F(FrameTest, FrameComesBackWhereItWasLeft)
{
    // Puts the frame in its normal state first, as a maximised one would not keep the given
    // geometry.
    frame().showNormal();
    frame().setGeometry(40, 50, 700, 500);
    QApplication::processEvents();
    // Taken before reset, which destroys the frame. What the window system made of the request is
    // compared, not the requested numbers.
    QRect left = frame().geometry();
    fe.reset();
    setfrontend(nullptr);

    // A new front end brings a new frame, so the old position can only come from what was
    // remembered of the first one.
    fe = std::make_unique<QtFrontEnd>();
    setfrontend(fe.get());
    frame().showasremembered();
    QApplication::processEvents();
    EXPECT_EQ(frame().geometry(), left);
}

}
