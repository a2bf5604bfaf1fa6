#include <QHeaderView>
#include <QMdiArea>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/factory.h"
#include "engine/options.h"
#include "engine/settings.h"
#include "menus/menu.h"
#include "tests/support/cannedmenu.h"
#include "winui/iconbar.h"
#include "tests/winui/guitest.h"

namespace {

// A folder whose first sender is longer than the terminal's column for it,
// and whose last one takes more bytes than characters.
const char* const folder =
    "From bart@campus.edu Wed Mar  3 14:07:09 1993\n"
    "From: Professor Bartholomew Fitzgerald <bart@campus.edu>\n"
    "Subject: Lunch    with the dean\n"
    "\n"
    "Noon?\n"
    "\n"
    "From bob@campus.edu Thu Mar  4 09:00:00 1993\n"
    "From: bob@campus.edu (Bob Builder)\n"
    "Subject: Scaffolding\n"
    "\n"
    "Up by Friday.\n"
    "\n"
    "From jg@campus.edu Fri Mar  5 08:00:00 1993\n"
    "From: =?UTF-8?Q?J=C3=BCrgen_Gro=C3=9Fmann-Lindqvist?= <jg@campus.edu>\n"
    "Subject: =?UTF-8?Q?Caf=C3=A9?= menu\n"
    "\n"
    "Soup.\n";

class ColumnsTest : public GuiTest {
protected:
    ColumnsTest()
    {
        options::clear();
        std::filesystem::create_directory("mail");
        m_mailpath = settings().mailpath;
        settings().mailpath = (dir.path() / "mail").string() + "/";
        std::ofstream("mail/folder.mbox") << folder;
        frame().show();
    }
    ~ColumnsTest() override
    {
        options::clear();
        settings().mailpath = m_mailpath;
    }

    // The folder opened in a new window, as the Mail location opens one.
    ListWindow* openfolder()
    {
        auto* w = static_cast<ListWindow*>(fe->newwindow());
        String line = "1Folder\tmail:" + settings().mailpath.str() + "folder.mbox";
        std::unique_ptr<Node> made = makeobject(Command(op::none, line), nullptr);
        Node* shown = made.release();
        shown->setwindow(w);
        w->setmenu(shown);
        shown->current(nocommand());
        QApplication::processEvents();
        return w;
    }

    static QString cell(ListWindow* w, int row, int column)
    {
        return w->pane()->list()->model()->index(row, column).data().toString();
    }

private:
    String m_mailpath;
};

// The sender shows whole in a column of its own, with the subject as the
// message has it beside it, under a header; plain menus keep one column.
TEST_F(ColumnsTest, MailRowsShowTheirFieldsInColumns)
{
    ListWindow* w = openfolder();
    QTreeView* list = w->pane()->list();
    ASSERT_FALSE(list->header()->isHidden());
    QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->columnCount(), 4);
    std::vector<QString> headers;
    for (int c = 1; c < 4; ++c)
        headers.push_back(model->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, (std::vector<QString>{"From", "Subject", "Lines"}));
    struct Row {
        int row;
        QString from;
        QString subject;
    } rows[] = {{0, "Professor Bartholomew Fitzgerald", "Lunch    with the dean"},
                {1, "Bob Builder", "Scaffolding"},
                {2, QString::fromUtf8("J\xc3\xbcrgen Gro\xc3\x9fmann-Lindqvist"), QString::fromUtf8("Caf\xc3\xa9 menu")}};
    for (const Row& r : rows) {
        EXPECT_EQ(cell(w, r.row, 1), r.from);
        EXPECT_EQ(cell(w, r.row, 2), r.subject);
        EXPECT_EQ(model->index(r.row, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                  Qt::AlignRight)
            << "counts line up on the right";
    }
    EXPECT_EQ(w->windowTitle(), w->windowTitle().simplified()) << "no padding in the caption";

    // A plain menu in the same window goes back to one column of text.
    Menu* menu = static_cast<Menu*>(w->menu());
    w->clear();
    w->addline("1A plain row");
    w->selectrow(1);
    EXPECT_EQ(model->columnCount(), 1);
    EXPECT_TRUE(list->header()->isHidden());
    EXPECT_EQ(cell(w, 0, 0), "1A plain row");
    menu->display();
    EXPECT_EQ(model->columnCount(), 4);
}

// The widths a user drags the columns to come back for the next mail list,
// also after a restart, and a broken value in the settings is passed over.
TEST_F(ColumnsTest, ColumnWidthsAreKeptAcrossARestart)
{
    ListWindow* w = openfolder();
    QHeaderView* header = w->pane()->list()->header();
    header->resizeSection(1, 333);
    header->resizeSection(2, 222);
    QTest::qWait(400);
    std::string kept = options::text("window.columns.mail").str();
    EXPECT_EQ(kept.substr(kept.find(',')), ",333,222") << "the last column takes the rest and is not kept";

    // A restart: a new front end, the settings read afresh from the file.
    fe.reset();
    options::clear();
    options::load();
    fe = std::make_unique<QtFrontEnd>();
    setfrontend(fe.get());
    frame().show();
    ListWindow* again = openfolder();
    EXPECT_EQ(again->pane()->list()->header()->sectionSize(1), 333);
    EXPECT_EQ(again->pane()->list()->header()->sectionSize(2), 222);

    options::store("window.columns.mail", "wide,narrow");
    ListWindow* third = openfolder();
    EXPECT_GT(third->pane()->list()->header()->sectionSize(1), 20) << "the default width";
    EXPECT_NE(third->pane()->list()->header()->sectionSize(1), 333);
}

// The menus, keys and icon bar offer what the object shown takes: a mail
// message can be replied to, a plain document cannot, and with no window
// nothing of an object's is offered.
TEST_F(ColumnsTest, CommandsThatDoNotApplyAreGreyed)
{
    auto enabled = [this](const QString& popup, const QString& item) {
        return menuitem({popup, item})->isEnabled();
    };
    fe->frame().refreshcommands();
    EXPECT_FALSE(enabled("&File", "&Save")) << "no window";

    ListWindow* mail = openfolder();
    frame().refreshcommands();
    EXPECT_TRUE(enabled("&Object", "&Reply")) << "a mail message";
    EXPECT_TRUE(enabled("&File", "&Save"));
    EXPECT_FALSE(enabled("&Object", "&Join"));

    auto* w = static_cast<ListWindow*>(fe->newwindow());
    auto* menu = new CannedMenu(nullptr, "Main Menu", true, [](CannedMenu& m) {
        m.document("Term dates", "dates.txt");
        return true;
    });
    menu->setwindow(w);
    w->setmenu(menu);
    menu->current(nocommand());
    frame().refreshcommands();
    struct Row {
        QString popup;
        QString item;
        bool on;
    } rows[] = {{"&Object", "&Reply", false}, {"&Object", "Ju&nk", false}, {"&Object", "&Join", false},
                {"&File", "&Save", true},     {"&Object", "&Next", true},  {"&Help", "&Describe", true},
                {"&Locations", "&Top", true}};
    for (const Row& r : rows)
        EXPECT_EQ(enabled(r.popup, r.item), r.on) << r.item.toStdString();
    int replybuttons = 0;
    for (BarIcon* b : frame().iconbar()->findChildren<BarIcon*>()) {
        if (b->label() == "Reply") {
            ++replybuttons;
            EXPECT_FALSE(b->isEnabled()) << "the icon bar follows";
        }
    }
    EXPECT_EQ(replybuttons, 1);

    // A greyed command's key does nothing.
    fe->store(Command(op::print, "untouched"));
    QTest::keyClick(w->pane()->list(), Qt::Key_Delete);
    EXPECT_EQ(fe->pending().argument().str(), "untouched");

    // Back in the mail window the commands come back.
    frame().mdiarea()->setActiveSubWindow(mail);
    EXPECT_TRUE(enabled("&Object", "&Reply"));
}

}
