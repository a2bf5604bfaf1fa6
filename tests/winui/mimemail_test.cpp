#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/settings.h"
#include "menus/location.h"
#include "tests/support/files.h"
#include "tests/winui/guitest.h"
#include "winui/lineinput.h"

namespace {

// A MIME mail as mail programs write it today: an encoded-word sender and
// subject, a quoted-printable UTF-8 text with a soft line break, and a
// base64 attachment.
const std::string mimemail = "From ada@campus.edu Wed Mar  3 14:07:09 1993\n"
                             "From: =?UTF-8?Q?Ad=C3=A1?= <ada@campus.edu>\n"
                             "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\n"
                             "MIME-Version: 1.0\n"
                             "Content-Type: multipart/mixed; boundary=\"b1\"\n"
                             "\n"
                             "--b1\n"
                             "Content-Type: text/plain; charset=UTF-8\n"
                             "Content-Transfer-Encoding: quoted-printable\n"
                             "\n"
                             "Sch=C3=B6ne Gr=C3=BC=C3=9Fe aus K=C3=B6ln, mit einer langen Zeile, die =\n"
                             "weich umbrochen ist.\n"
                             "--b1\n"
                             "Content-Type: application/octet-stream; name=\"plan.bin\"\n"
                             "Content-Disposition: attachment; filename=\"plan.bin\"\n"
                             "Content-Transfer-Encoding: base64\n"
                             "\n"
                             "AAEC/8OpCg==\n"
                             "--b1--\n";

// The window over the engine, started on the inbox of a mail path in the
// test's folder: each step of a script acts as the user would once the
// engine waits for a command.
class MimeMailWindow : public GuiTest {
protected:
    void SetUp() override
    {
        settings() = Settings();
        settings().mailpath = (dir.path() / "mail").string() + "/";
        std::filesystem::create_directory(dir.path() / "mail");
        writefile((dir.path() / "mail" / "demo").string(), mimemail);
    }
    void TearDown() override { settings() = Settings(); }

    void run(const std::vector<Step>& steps)
    {
        runsteps(steps, []() -> Node* {
            user().loginname = "demo";
            user().loggedin = true;
            return location::opendescriptor(Command(op::none, "1Incoming Mail\tmail:inbox"));
        }, 30000);
    }

    ListWindow* active() { return frame().activelistwindow(); }
};

}

// The message opens with its text decoded in the document panel and its
// attachment's row below; saving that row writes the bytes it decodes to.
TEST_F(MimeMailWindow, ShowsTheDecodedTextAndSavesTheAttachmentDecoded)
{
    const std::string saved = (dir.path() / "plan.bin").string();
    QString panel;
    QString row;
    run({[&] {
             ASSERT_EQ(active()->rowcount(), 1);
             row = active()->rowtext(0);
             QTreeView* list = active()->pane()->list();
             QModelIndex at = list->model()->index(0, 0);
             list->setCurrentIndex(at);
             emit list->doubleClicked(at);
         },
         [&] {
             panel = active()->pane()->panel()->toPlainText();
             // The row asked for, then the file named in the save dialog.
             whenmodal([](QWidget* box) {
                 auto* ask = qobject_cast<LineInput*>(box);
                 ASSERT_TRUE(ask);
                 ask->edit()->setText("1");
                 ask->accept();
             });
             QTimer::singleShot(50, [saved] {
                 whenmodal("File Save As", [saved](QWidget* box) {
                     auto* files = static_cast<QFileDialog*>(box);
                     files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(saved));
                     QMetaObject::invokeMethod(files, "accept");
                 });
             });
             fe->store(Command(op::save));
         },
         [&] { fe->store(Command(op::quit)); }});
    EXPECT_TRUE(row.contains(QStringLiteral("Adá")) && row.contains(QStringLiteral("Grüße"))) << row.toStdString();
    EXPECT_TRUE(panel.contains(QStringLiteral("Schöne Grüße aus Köln, mit einer langen Zeile, die weich umbrochen ist.\n")))
        << panel.toStdString();
    EXPECT_FALSE(panel.contains(QStringLiteral("=C3"))) << "no quoted-printable left";
    EXPECT_TRUE(panel.contains(QStringLiteral("Attachments:\n 1  plan.bin  application/octet-stream  7 bytes")))
        << panel.toStdString();
    EXPECT_EQ(readfile(saved), std::string("\x00\x01\x02\xff\xc3\xa9\n", 7));
}
