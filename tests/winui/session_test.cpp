#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTreeView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/settings.h"
#include "gopher/gopherlocation.h"
#include "tests/support/democampus.h"
#include "tests/support/fakeserver.h"
#include "tests/winui/guitest.h"
#include "winui/promptform.h"

namespace {

// Whole sessions of the window against the demo campus: the engine runs its
// own loop, and each step of a script acts as the user would once the
// engine waits for a command.
class Session : public GuiTest {
protected:
    Session() : campus((dir.path() / "sent.log").string()) {}

    void SetUp() override
    {
        if (!DemoCampus::available())
            GTEST_SKIP() << "python3 is not installed; the demo campus cannot run";
        ASSERT_TRUE(campus.ready()) << "the demo campus did not start";
        Settings& s = settings();
        s = Settings();
        s.initialhost = s.aliashost = s.helphost = s.accounthost = s.mailhost = "127.0.0.1";
        s.initialport = s.aliasport = s.helpport = campus.port("gopher");
        s.accountport = campus.port("account");
        s.mailport = campus.port("smtp");
        s.nntphost = "127.0.0.1:" + std::to_string(campus.port("nntp"));
        s.mailpath = (dir.path() / "mail").string() + "/";
        std::filesystem::create_directory(dir.path() / "mail");
    }
    void TearDown() override { settings() = Settings(); }

    // Runs the program's engine from its Main Menu, logged in as the demo
    // user, taking the steps one at a time whenever it waits for a command.
    void run(const std::vector<Step>& steps)
    {
        runsteps(steps, []() -> Node* {
            User& u = user();
            u.loginname = "demo";
            u.fullname = "Demo User";
            u.email = "demo@localhost";
            u.handle = "Demo";
            u.loggedin = true;
            return location::gopher(Command(op::none, rootdescriptor()));
        }, 60000);
    }

    ListWindow* active() { return frame().activelistwindow(); }

    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < active()->rowcount(); ++i)
            out << active()->rowtext(i);
        return out;
    }

    // Double-clicks the first row of the active window holding text.
    Step open(const QString& text)
    {
        return [this, text] {
            QTreeView* list = active()->pane()->list();
            for (int i = 0; i < active()->rowcount(); ++i)
                if (active()->rowtext(i).contains(text)) {
                    QModelIndex at = list->model()->index(i, 0);
                    list->setCurrentIndex(at);
                    emit list->doubleClicked(at);
                    return;
                }
            ADD_FAILURE() << "no row " << text.toStdString() << " in " << rows().join('|').toStdString();
            fe->store(Command(op::quit));
        };
    }
    Step command(std::int16_t code, const String& argument = String())
    {
        return [this, code, argument] { fe->store(Command(code, argument)); };
    }
    // File > Exit, as the user picks it.
    Step exitbymenu()
    {
        return [this] {
            for (QAction* a : frame().findChildren<QAction*>())
                if (a->text() == "E&xit") {
                    a->trigger();
                    return;
                }
            ADD_FAILURE() << "no Exit item";
        };
    }
    // The next boxes answered by the buttons named, in turn.
    static void answer(std::vector<QString> buttons)
    {
        auto left = std::make_shared<std::vector<QString>>(std::move(buttons));
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, poll, [poll, left] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
                if (b->text().remove('&') == left->front()) {
                    left->erase(left->begin());
                    b->click();
                    break;
                }
            if (left->empty()) {
                poll->stop();
                poll->deleteLater();
            }
        });
        poll->start(5);
    }

    // The next prompt form gets text in its text field and OK; the question
    // that follows it gets Yes.
    static void fillform(const QString& text)
    {
        whenform([text](PromptForm* form) {
            answer({"Yes"});
            form->textedit()->setPlainText(text);
            form->accept();
        });
    }
    // The next prompt form gets text in its first line field and OK: a
    // password asked in the window.
    static void password(const QString& text)
    {
        whenform([text](PromptForm* form) {
            form->edit(0)->setText(text);
            form->accept();
        });
    }
    static void whenform(std::function<void(PromptForm*)> fill)
    {
        whenmodal([](QWidget* box) { return qobject_cast<PromptForm*>(box) != nullptr; },
                  [fill](QWidget* box) { fill(static_cast<PromptForm*>(box)); });
    }
    // Checks that the active window lists a row holding text.
    Step expectrow(const QString& text)
    {
        return [this, text] {
            EXPECT_TRUE(rows().filter(text).size() == 1) << text.toStdString() << " not in "
                                                         << rows().join('|').toStdString();
        };
    }

    std::vector<std::string> sent(const std::string& service) const
    {
        std::vector<std::string> out;
        std::ifstream log(dir.path() / "sent.log");
        std::string line;
        while (std::getline(log, line))
            if (line.rfind(service + "#", 0) == 0)
                out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
    // What each connection to service sent, by the campus's connection tag.
    std::map<std::string, std::vector<std::string>> byconnection(const std::string& service) const
    {
        std::map<std::string, std::vector<std::string>> out;
        std::ifstream log(dir.path() / "sent.log");
        std::string line;
        while (std::getline(log, line))
            if (line.rfind(service + "#", 0) == 0)
                out[line.substr(0, line.find(' '))].push_back(line.substr(line.find(' ') + 1));
        return out;
    }
    // Whether the campus logged line to service: a server logs what it read
    // after the program may have ended.
    bool waitsent(const std::string& service, const std::string& line) const
    {
        for (int i = 0; i < 200; ++i) {
            std::vector<std::string> got = sent(service);
            if (std::find(got.begin(), got.end(), line) != got.end())
                return true;
            QTest::qWait(25);
        }
        return false;
    }
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind("tmp", 0) == 0 && entry.path().filename() != "tmp.zor")
                out.push_back(entry.path().filename().string());
        return out;
    }

    DemoCampus campus;
};

}

namespace {

// A document of every family is copied to a temporary file while it is
// shown; quitting by the menu leaves none of them, the topic read sends its
// read marks back on the way out and the newsrc keeps the group joined.
TEST_F(Session, ExitByTheMenuLeavesNoTemporaryFileAndSavesTheReadMarks)
{
    run({open("Documents and Files"), open("writing guide"), command(op::up), [this] {
             answer({"OK"});
             open("Timetable data for")();
         },
         command(op::top), open("Campus FTP Archive"), open("README"), command(op::top),
         [this] {
             answer({"Yes"});
             open("UseNet News: local.talk")();
         },
         open("Lunch"), command(op::top), open("Bellvar: public topics"),
         [this] {
             answer({"Yes"});
             open("Campus Chat")();
         },
         open("Lost umbrella"), [this] { EXPECT_FALSE(temporaries().empty()) << "a note is shown from its copy"; },
         exitbymenu()});
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    ASSERT_TRUE(waitsent("bellvar", "read: 1-2")) << testing::PrintToString(sent("bellvar"));
    std::vector<std::string> bellvar = sent("bellvar");
    auto rcpt = std::find(bellvar.begin(), bellvar.end(), "RCPT 3");
    ASSERT_NE(rcpt, bellvar.end());
    EXPECT_EQ(std::vector<std::string>(rcpt, bellvar.end()),
              (std::vector<std::string>{"RCPT 3", "joined: y", "read: 1-2", "."}));
    // The news connection says goodbye once, and the group read is in the newsrc.
    ASSERT_TRUE(waitsent("nntp", "QUIT"));
    for (const auto& [connection, lines] : byconnection("nntp"))
        EXPECT_LE(std::count(lines.begin(), lines.end(), "QUIT"), 1) << connection;
    std::ifstream newsrc(dir.path() / "newsrc.CNF");
    std::stringstream saved;
    saved << newsrc.rdbuf();
    EXPECT_NE(saved.str().find("local.talk: "), std::string::npos) << saved.str();
}

// What the user posts is in the list shown next: an article in its group's
// thread list and a note in its topic, whose row counts it.
TEST_F(Session, APostAndANoteAreListedAtOnce)
{
    run({[this] {
             answer({"Yes"});
             open("UseNet News: local.talk")();
         },
         [this] {
             fillform("Room 4 at ten.");
             fe->store(Command(op::write, "Seminar room"));
         },
         expectrow("Seminar room"), command(op::top), open("Bellvar: public topics"),
         [this] {
             answer({"Yes"});
             open("Campus Chat")();
         },
         [this] {
             fillform("Room 4 at ten.");
             fe->store(Command(op::write, "Seminar room"));
         },
         expectrow("Seminar room"), command(op::up), expectrow("Campus Chat  (4 notes)"), exitbymenu()});
    std::vector<std::string> news = sent("nntp");
    EXPECT_NE(std::find(news.begin(), news.end(), "Subject: Seminar room"), news.end());
}

}

// A binary chosen in the window asks for its name before anything is
// fetched; Cancel there fetches nothing, and OK sends the file straight to
// the name chosen.
TEST_F(Session, ABinaryAsksForItsNameFirstAndGoesStraightThere)
{
    const std::string saved = (dir.path() / "timetable.bin").string();
    int asked = 0;
    auto answersave = [this, &asked](const std::string& path) {
        whenmodal("File Save As", [this, &asked, path](QWidget* box) {
            ++asked;
            std::vector<std::string> now = sent("gopher");
            EXPECT_EQ(std::count(now.begin(), now.end(), "/files/timetable.bin"), 0) << "fetched before the name";
            auto* files = static_cast<QFileDialog*>(box);
            if (path.empty()) {
                files->reject();
                return;
            }
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(path));
            for (QPushButton* b : files->findChildren<QPushButton*>())
                if (b->text() == "&OK")
                    b->click();
        });
    };
    run({open("Documents and Files"),
         [&] {
             answersave("");
             open("Timetable data for the Registrar")();
         },
         [&] {
             answersave(saved);
             open("Timetable data for the Registrar")();
         },
         expectrow("Timetable data (Gopher+)"), exitbymenu()});
    EXPECT_EQ(asked, 2);
    std::ifstream want(DemoCampus::datadir() + "/gopher/files/timetable.bin", std::ios::binary);
    std::ifstream got(saved, std::ios::binary);
    std::stringstream wantbytes, gotbytes;
    wantbytes << want.rdbuf();
    gotbytes << got.rdbuf();
    EXPECT_FALSE(wantbytes.str().empty());
    EXPECT_TRUE(gotbytes.str() == wantbytes.str()) << "the saved file holds the document exactly";
    std::vector<std::string> gopher = sent("gopher");
    EXPECT_EQ(std::count(gopher.begin(), gopher.end(), "/files/timetable.bin"), 1) << "fetched once, for the OK";
    EXPECT_TRUE(temporaries().empty());
}

// A binary whose server breaks the connection off halfway leaves no file
// under the name chosen, and the window says so in its box.
TEST_F(Session, ABinaryCutShortLeavesNoFileAndSaysSo)
{
    FakeServer server({FakeScript{fake::until("\r\n"), fake::send(std::string(200000, 'b')), fake::reset()}});
    const std::string saved = (dir.path() / "cut.bin").string();
    QString told;
    run({[&] {
             whenmodal("File Save As", [&](QWidget* box) {
                 auto* files = static_cast<QFileDialog*>(box);
                 files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(saved));
                 for (QPushButton* b : files->findChildren<QPushButton*>())
                     if (b->text() == "&OK")
                         b->click();
                 whenmodal("Error!", [&](QWidget* error) {
                     told = static_cast<QMessageBox*>(error)->text();
                     static_cast<QMessageBox*>(error)->accept();
                 });
             });
             fe->store(Command(op::gopher, "9Cut\t/cut.bin\t127.0.0.1\t" + std::to_string(server.port())));
         },
         exitbymenu()});
    EXPECT_EQ(told.toStdString(), "The server broke the connection off, so " + saved + " was not saved.");
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_EQ(server.receivedall(), std::vector<std::string>{"/cut.bin\r\n"});
}

// Mail folders on the campus's IMAP server, in the window: the password asked
// in a form, the folders with their counts, a message read and marked read on
// the server.
TEST_F(Session, MailFoldersOnTheServerBrowseAndAMessageReadIsMarkedThere)
{
    run({[this] {
             password("morlo");
             open("Mail folders on the server")();
         },
         expectrow("Archive  (2 messages"), open("Archive"), expectrow("Your poster proof"),
         open("Your poster proof"), command(op::up), exitbymenu()});
    EXPECT_TRUE(waitsent("imap", "Z LOGOUT"));
    std::vector<std::string> imap = sent("imap");
    EXPECT_TRUE(std::any_of(imap.begin(), imap.end(),
                            [](const std::string& line) { return line.ends_with(" UID STORE 2 +FLAGS.SILENT (\\Seen)"); }))
        << "the message read is marked on the server";
}
