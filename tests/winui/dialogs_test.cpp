#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/cancel.h"
#include "engine/factory.h"
#include "engine/settings.h"
#include "tests/winui/guitest.h"
#include "winui/hostsdialog.h"
#include "winui/lineinput.h"
#include "winui/mdiapp.h"
#include "winui/promptform.h"
#include "winui/startupform.h"
#include "winui/waitwindow.h"

namespace {

std::string readfile(const char* name)
{
    // Binary mode keeps the bytes as they are on disk, which the encoding test relies on. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Compares the whole text, ampersand included, and searches nested children as well. Answers
// nullptr when no button matches, so a caller that dereferences the result at once needs the text
// to be exact.
QPushButton* buttonnamed(QWidget* box, const QString& text)
{
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The mail form: one explanatory line, three fields and the message text.
struct MailForm {
    String to = "ada@example.org";
    String cc;
    String subject = "Term dates";
    String body = "body.txt";
    // Holds pointers to the four strings beside it. A copied MailForm would therefore still point
    // at the strings of the original.
    Form form;

    MailForm()
    {
        // The prefix before Message: turns the last entry into the large edit. Its value names the
        // file to load and write back, and the label leaves the prefix out.
        form.lines = {"Compose a message"};
        form.fields = {{"To:", &to}, {"Cc:", &cc}, {"Subject:", &subject}, {"<text>Message:", &body}};
    }
};

using DialogTest = GuiTest;

TEST_F(DialogTest, MailFormSitsAtItsPixelPositions)
{
    MailForm mail;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the form reads it.
    std::ofstream("body.txt") << "Hello\nAda\n";
    PromptForm box("Send mail", mail.form, &frame());
    EXPECT_EQ(box.size(), QSize(500, 300));
    EXPECT_EQ(box.windowTitle(), "Send mail");

    std::vector<QRect> labels;
    for (QLabel* l : box.findChildren<QLabel*>())
        labels.push_back(l->geometry());
    // The explanatory line takes 20 pixels below the top margin of 5, so the fields start at 25
    // and follow every 30. A label sits 5 lower than its edit: the second field's edit is at 55
    // and its label at 60.
    EXPECT_EQ(labels, (std::vector<QRect>{QRect(10, 5, 480, 15), QRect(10, 30, 100, 20), QRect(10, 60, 100, 20),
                                          QRect(10, 90, 100, 20), QRect(10, 115, 100, 20)}));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(box.edit(i)->geometry(), QRect(110, 25 + 30 * static_cast<int>(i), 370, 25)) << i;
    ASSERT_NE(box.textedit(), nullptr);
    EXPECT_EQ(box.textedit()->geometry(), QRect(10, 140, 470, 100));
    EXPECT_EQ(box.textedit()->toPlainText(), "Hello\nAda\n");
    EXPECT_EQ(buttonnamed(&box, "Ok")->geometry(), QRect(110, 245, 70, 20));
    EXPECT_EQ(buttonnamed(&box, "Cancel")->geometry(), QRect(290, 245, 70, 20));
    EXPECT_TRUE(buttonnamed(&box, "Ok")->isDefault());
    EXPECT_EQ(box.findChildren<QLabel*>().back()->text(), "Message:");
}

// The phone book's form searches with a Search button that Enter presses,
// its labels starting in one column however the engine padded them.
TEST_F(DialogTest, PhoneBookFormHasASearchButtonAndAlignedLabels)
{
    std::unique_ptr<Node> book = makeobject(Command(op::none, "2Phone book\t\t127.0.0.1\t1"), nullptr);
    ASSERT_NE(book, nullptr);
    std::vector<QString> texts;
    std::vector<int> lefts;
    QString button;
    bool isdefault = false;
    whenmodal([&](QWidget* box) {
        auto* form = static_cast<PromptForm*>(box);
        for (std::size_t i = 0; i < 4; ++i) {
            auto* label = qobject_cast<QLabel*>(form->findChildren<QLabel*>()[static_cast<qsizetype>(i) + 1]);
            texts.push_back(label->text());
            lefts.push_back(label->x());
        }
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->isDefault()) {
                button = b->text();
                isdefault = true;
            }
        whenmodal("Error!", [](QWidget* error) { static_cast<QMessageBox*>(error)->accept(); });
        // Enter with nothing typed: searched, and refused for want of a name.
        QTest::keyClick(form->edit(0), Qt::Key_Return);
        whenmodal([](QWidget* again) {
            whenmodal("Error!", [](QWidget* error) { static_cast<QMessageBox*>(error)->accept(); });
            static_cast<QDialog*>(again)->reject();
        });
    });
    book->current(nocommand());
    EXPECT_EQ(texts, (std::vector<QString>{"Name:", "Phone:", "E-Mail:", "Address:"}));
    EXPECT_EQ(lefts, (std::vector<int>{10, 10, 10, 10}));
    EXPECT_EQ(button, "&Search");
    EXPECT_TRUE(isdefault);
}

TEST_F(DialogTest, FormWithoutTextHasItsButtonsBelowTheLastField)
{
    String user = "demo";
    String password = "secret";
    Form form;
    form.fields = {{"Login:", &user}, {"Password:", &password, true}};
    PromptForm box("Login", form, &frame());
    // Two rows of 30 and 60 for the margins and buttons make 120. Without explanatory lines the
    // rows start at 5, so the buttons come at 65.
    EXPECT_EQ(box.size(), QSize(500, 30 * 2 + 60));
    EXPECT_EQ(box.textedit(), nullptr);
    EXPECT_TRUE(box.findChildren<QPlainTextEdit*>().isEmpty());
    EXPECT_EQ(buttonnamed(&box, "Ok")->geometry().top(), 5 + 60);
    EXPECT_EQ(box.edit(0)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(box.edit(1)->echoMode(), QLineEdit::Password);
}

// Nothing of the label's text is cut: every word fits its width and every
// wrapped line its height, measured in the font in use.
void expectwhole(const QLabel* label)
{
    SCOPED_TRACE(label->text().toStdString());
    for (const QString& word : label->text().split(' '))
        EXPECT_LE(label->fontMetrics().horizontalAdvance(word), label->width());
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    // A label that does not wrap, or whose text would fit within 300 pixels, must hold the text on
    // a single line; only longer texts may wrap.
    if (!label->wordWrap() || label->fontMetrics().horizontalAdvance(label->text()) <= 300) {
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    }
}

TEST_F(DialogTest, StudyRoomFormShowsItsQuestionsWhole)
{
    String name;
    String room;
    String hours = "2";
    Form form;
    form.lines = {"The Library has three study rooms, A, B and C, for up to six people."};
    form.fields = {{"Your name?", &name},
                   {"Which study room would you like (A, B or C)?", &room},
                   {"For how many hours?", &hours}};
    PromptForm box("Book a study room", form, &frame());
    QList<QLabel*> found = box.findChildren<QLabel*>();
    std::vector<QLabel*> labels(found.begin(), found.end());
    ASSERT_EQ(labels.size(), 4u);
    for (QLabel* l : labels) {
        expectwhole(l);
        EXPECT_TRUE(l->toolTip().isEmpty());
    }
    // The label column grew for the longest question; the edits moved aside.
    EXPECT_GT(box.labelcolumn(), 100);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(box.edit(i)->x(), labels[i + 1]->geometry().right());
        EXPECT_EQ(box.edit(i)->width(), 370);
    }
    // Besides the label column the box needs 400 pixels: 10 before it, the edit's 370 and 20
    // after. The mail form's column of 100 gives its 500 that way.
    EXPECT_EQ(box.minimumWidth(), box.labelcolumn() + 400);
}

TEST_F(DialogTest, LabelTooLongForAnyColumnWraps)
{
    String value;
    Form form;
    form.fields = {{"For how many people, counting yourself and every guest you bring along, will you need the "
                    "room on that day?",
                    &value}};
    PromptForm box("Book a room", form, &frame());
    QLabel* label = box.findChildren<QLabel*>().front();
    expectwhole(label);
    EXPECT_LE(label->width(), 300);
    EXPECT_GT(label->height(), 20) << "on more than one line";
    EXPECT_GT(buttonnamed(&box, "Ok")->y(), label->geometry().bottom()) << "what follows starts below it";
    // formheight gives the height without the extra lines of a wrapped label, so the box must end
    // up taller than that.
    EXPECT_GT(box.height(), PromptForm::formheight(form));
}

TEST_F(DialogTest, FormOpensCentredOnTheFrameAndGrows)
{
    frame().setGeometry(100, 100, 900, 600);
    frame().show();
    MailForm mail;
    std::ofstream("body.txt") << "text";
    PromptForm box("Send mail", mail.form, &frame());
    box.show();
    QApplication::processEvents();
    // Compares the centres including window frames. The limit of 40 is on the sum of both offsets,
    // so 25 across and 15 down would just pass.
    QPoint offset = box.frameGeometry().center() - frame().frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 40) << offset.x() << "," << offset.y();
    EXPECT_EQ(box.minimumSize(), QSize(500, 300));
    EXPECT_NE(box.maximumSize(), box.minimumSize());

    box.resize(700, 450);
    QApplication::processEvents();
    // The box grew by 200 by 150. The extra width goes to the edits and the text, the extra height
    // to the text alone, and the buttons move down with the bottom edge.
    EXPECT_EQ(box.edit(0)->width(), 370 + 200);
    EXPECT_EQ(box.textedit()->size(), QSize(670, 250));
    EXPECT_EQ(box.findChildren<QPushButton*>().front()->y(), 245 + 150);
}

TEST_F(DialogTest, OkTakesTheFieldsAndWritesTheText)
{
    MailForm mail;
    std::ofstream("body.txt") << "old text";
    PromptForm box("Send mail", mail.form, &frame());
    box.show();
    // More is typed than the field takes: of the 120 characters only 98 reach the caller's string.
    QTest::keyClicks(box.edit(1), QString(120, QLatin1Char('c')));
    box.textedit()->setPlainText("Dear Ada,\nsee you.");
    QTest::mouseClick(buttonnamed(&box, "Ok"), Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(mail.cc.str(), std::string(98, 'c'));
    EXPECT_EQ(mail.to.str(), "ada@example.org");
    EXPECT_EQ(readfile("body.txt"), "Dear Ada,\nsee you.");
}

TEST_F(DialogTest, OkKeepsTheBytesOfWhatWasNotRetyped)
{
    // Quoted articles and subjects come in whatever encoding their server used.
    struct Row {
        const char* what;
        std::string file;
        QString appended;
        std::string written;
    };
    // Untouched text goes back byte for byte. Text added to a single-byte file keeps that encoding
    // while all of it fits; the euro sign does not, so the whole file is written as UTF-8 and the
    // old e9 becomes c3 a9. The literal is split before the 5 because a hex escape would otherwise
    // take that digit in.
    const Row rows[] = {
        {"single-byte text left alone", "Caf\xe9 au lait\n", "", "Caf\xe9 au lait\n"},
        {"single-byte text with more typed", "Caf\xe9\n", "ok", "Caf\xe9\nok"},
        {"typed beyond the single-byte range", "Caf\xe9\n", QString::fromUtf8("\xe2\x82\xac" "5"),
         "Caf\xc3\xa9\n\xe2\x82\xac" "5"},
        {"UTF-8 text left alone", "Caf\xc3\xa9\n", "", "Caf\xc3\xa9\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MailForm mail;
        mail.subject = String(std::string("Re: Caf\xe9"));
        std::ofstream("body.txt", std::ios::binary) << row.file;
        PromptForm box("Send mail", mail.form, &frame());
        EXPECT_EQ(box.edit(2)->text(), QString::fromUtf8("Re: Caf\xc3\xa9"));
        EXPECT_FALSE(box.textedit()->toPlainText().contains(QChar::ReplacementCharacter));
        box.textedit()->moveCursor(QTextCursor::End);
        // For the rows left alone this inserts an empty string, which must not change a byte of
        // the file.
        box.textedit()->insertPlainText(row.appended);
        // Of the three edits only this one is retyped. It comes back as UTF-8, while the subject,
        // which was shown decoded but not touched, keeps its single byte e9.
        box.edit(0)->setText(QString::fromUtf8("Zo\xc3\xab"));
        box.accept();
        EXPECT_EQ(readfile("body.txt"), row.written);
        EXPECT_EQ(mail.subject.str(), "Re: Caf\xe9");
        EXPECT_EQ(mail.to.str(), "Zo\xc3\xab");
    }
}

TEST_F(DialogTest, CancelChangesNothing)
{
    MailForm mail;
    std::ofstream("body.txt") << "old text";
    PromptForm box("Send mail", mail.form, &frame());
    box.show();
    QTest::keyClicks(box.edit(0), "more");
    box.textedit()->setPlainText("new text");
    QTest::mouseClick(buttonnamed(&box, "Cancel"), Qt::LeftButton);
    EXPECT_EQ(box.result(), QDialog::Rejected);
    EXPECT_EQ(mail.to.str(), "ada@example.org");
    EXPECT_EQ(readfile("body.txt"), "old text");
}

TEST_F(DialogTest, MissingTextFileIsReportedAndTheTextStartsEmpty)
{
    MailForm mail;
    mail.body = "nowhere/body.txt";
    QString shown;
    // Has to be set up before the form is built: the error box already opens in the constructor
    // and would wait there for an answer.
    whenmodal([&shown](QWidget* box) {
        shown = box->windowTitle() + ": " + static_cast<QMessageBox*>(box)->text();
        static_cast<QMessageBox*>(box)->accept();
    });
    PromptForm box("Send mail", mail.form, &frame());
    EXPECT_EQ(shown, "Error!: Could not open local file to view.");
    EXPECT_EQ(box.textedit()->toPlainText(), "");
}

TEST_F(DialogTest, PromptFormServiceAnswersTheButton)
{
    struct Row {
        const char* button;
        int result;
        const char* to;
    };
    for (Row row : {Row{"Ok", 1, "bob@example.org"}, Row{"Cancel", 0, "ada@example.org"}}) {
        MailForm mail;
        std::ofstream("body.txt") << "";
        // The callback may hold row by reference because it runs inside the promptform call below.
        whenmodal([&row](QWidget* box) {
            auto* form = static_cast<PromptForm*>(box);
            form->edit(0)->setText("bob@example.org");
            buttonnamed(form, row.button)->click();
        });
        EXPECT_EQ(fe->promptform("Send mail", mail.form), row.result) << row.button;
        EXPECT_EQ(mail.to.str(), row.to) << row.button;
    }
}

TEST_F(DialogTest, AskLineTakesAtMost99AndCancelKeepsTheValue)
{
    String value = "start";
    whenmodal([](QWidget* box) {
        auto* input = static_cast<LineInput*>(box);
        EXPECT_EQ(input->windowTitle(), "");
        EXPECT_EQ(input->edit()->text(), "start");
        input->edit()->clear();
        // The edit is cleared first, so the 99 characters that remain are all typed ones.
        QTest::keyClicks(input->edit(), QString(120, QLatin1Char('x')));
        input->accept();
    });
    EXPECT_TRUE(fe->askline("Destination", value));
    EXPECT_EQ(value.str(), std::string(99, 'x'));

    whenmodal([](QWidget* box) {
        static_cast<LineInput*>(box)->edit()->setText("typed");
        static_cast<LineInput*>(box)->reject();
    });
    EXPECT_FALSE(fe->askline("Destination", value));
    EXPECT_EQ(value.str(), std::string(99, 'x'));
}

// Esc cancels whichever box asks, with the keys wherever the box put them.
TEST_F(DialogTest, EscapeCancelsEveryBox)
{
    String value = "kept";
    String name = "file.txt";
    Form form;
    form.fields.push_back({"Name", &value});
    struct Case {
        const char* name;
        std::function<bool()> ask;
    } cases[] = {
        {"ask one line", [&] { return fe->askline("Destination", value); }},
        {"prompt form", [&] { return fe->promptform("Search", form) == 1; }},
        {"confirm", [&] { return fe->confirm("Delete this note?"); }},
        {"save dialog", [&] { return fe->savedialog(name); }},
    };
    for (const Case& c : cases) {
        whenmodal([](QWidget* box) {
            QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : box;
            QTest::keyClick(keys, Qt::Key_Escape);
        });
        EXPECT_FALSE(c.ask()) << c.name;
    }
    EXPECT_EQ(value.str(), "kept");
    EXPECT_EQ(name.str(), "file.txt");
}

TEST_F(DialogTest, ConfirmAndMessageBoxesCarryTheirTitles)
{
    QString title;
    whenmodal([&title](QWidget* box) {
        title = box->windowTitle();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(fe->confirm("Delete this note?"));
    EXPECT_EQ(title, "Confirm");

    whenmodal([&title](QWidget* box) {
        title = box->windowTitle();
        static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(fe->confirm("Delete this note?"));

    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenmodal([&](QWidget* box) {
        title = box->windowTitle();
        icon = static_cast<QMessageBox*>(box)->icon();
        static_cast<QMessageBox*>(box)->accept();
    });
    fe->showmessage("Connection refused");
    EXPECT_EQ(title, "Error!");
    EXPECT_EQ(icon, QMessageBox::Warning);
}

TEST_F(DialogTest, TheCertificateBoxOffersRefuseOnceAndRemember)
{
    CertQuestion q{"localhost", 8563, "unknown issuer", "01:02"};
    const struct {
        const char* button;
        CertChoice choice;
    } cases[] = {{"&Refuse", CertChoice::refuse},
                 {"Accept &Once", CertChoice::once},
                 {"&Accept and Remember", CertChoice::remember}};
    for (const auto& c : cases) {
        QString text;
        whenmodal([&](QWidget* box) {
            auto* m = static_cast<QMessageBox*>(box);
            text = m->text();
            for (QAbstractButton* b : m->buttons())
                if (b->text() == c.button)
                    b->click();
        });
        EXPECT_EQ(fe->askcertificate(q), c.choice) << c.button;
        EXPECT_TRUE(text.contains("localhost:8563")) << text.toStdString();
        EXPECT_TRUE(text.contains("unknown issuer"));
        EXPECT_TRUE(text.contains("01:02"));
    }
}

TEST_F(DialogTest, SaveDialogStartsWithTheOfferedNameAndAnswersThePath)
{
    // The name is set anew in each pass because a confirmed dialog overwrites it with the full
    // path.
    for (bool ok : {true, false}) {
        // As the engine offers it: a short name in the working directory.
        String name = "./TIMETABL.BIN";
        QString title;
        QString offered;
        whenmodal([&](QWidget* box) {
            auto* files = static_cast<QFileDialog*>(box);
            title = files->windowTitle();
            // The object names are those of Qt's own file dialog widgets, so these lookups work
            // only while the front end does not use the platform's native dialog.
            offered = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            buttonnamed(files, ok ? "&OK" : "&Cancel")->click();
        });
        EXPECT_EQ(fe->savedialog(name), ok);
        EXPECT_EQ(title, "File Save As");
        EXPECT_EQ(offered, "TIMETABL.BIN");
        std::string expected = ok ? (dir.path() / "TIMETABL.BIN").string() : "./TIMETABL.BIN";
        EXPECT_EQ(name.str(), expected);
    }
}

// The names a file dialog lists in its folder, once it has read the folder.
QStringList listednames(QFileDialog* files, const QString& expected)
{
    // The rows are read through the proxy, since that is what the view shows: a file filtered out
    // there must not turn up among the names.
    QAbstractProxyModel* model = files->proxyModel();
    auto* view = files->findChild<QTreeView*>(QStringLiteral("treeView"));
    QStringList names;
    // Qt reads a folder in the background, so the listing may still be empty at first. Each of up
    // to 200 tries waits 10 ms, about two seconds in all, and after that the names found so far
    // are returned without a failure.
    for (int tries = 0; tries < 200 && !names.contains(expected); ++tries) {
        QTest::qWait(10);
        names.clear();
        QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
    }
    return names;
}

TEST_F(DialogTest, SaveDialogHidesTemporaryFilesAndItsLabelsCarryNoStrayAmpersand)
{
    // Two of the names begin with tmp, yet only tmpAb3xQz may be hidden: a filter on those three
    // letters alone would also lose tmpfile.txt.
    for (const char* file : {"tmpAb3xQz", "tmpfile.txt", "notes.txt"})
        std::ofstream(file) << "x";
    QStringList names;
    QLabel* lookin = nullptr;
    QTreeView* details = nullptr;
    whenmodal([&](QWidget* box) {
        auto* files = static_cast<QFileDialog*>(box);
        names = listednames(files, "notes.txt");
        lookin = files->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        details = files->findChild<QTreeView*>(QStringLiteral("treeView"));
        // A fatal assertion here would return from the callback before reject and leave savedialog
        // waiting, so missing widgets are skipped and asserted on after the dialog has closed.
        if (lookin && details) {
            EXPECT_EQ(lookin->text(), "&Directories:");
            EXPECT_NE(lookin->buddy(), nullptr) << "the ampersand marks its key, not a letter to show";
            EXPECT_TRUE(details->isVisible()) << "the detail view is the one shown";
            for (int column = 1; column < details->header()->count(); ++column)
                EXPECT_EQ(details->header()->sectionResizeMode(column), QHeaderView::ResizeToContents);
        }
        files->reject();
    });
    String name = "./NOTES.TXT";
    fe->savedialog(name);
    ASSERT_NE(lookin, nullptr);
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(names.contains("notes.txt")) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains("tmpfile.txt"));
    EXPECT_FALSE(names.contains("tmpAb3xQz"));
}

TEST_F(DialogTest, SavedFileIsToldAndItsFolderOfferedNextTime)
{
    std::filesystem::create_directory("keep");
    QString keep = QString::fromStdString((dir.path() / "keep").string());
    whenmodal([&](QWidget* box) {
        auto* files = static_cast<QFileDialog*>(box);
        files->selectFile(keep + "/first.txt");
        buttonnamed(files, "&OK")->click();
    });
    String name = "./FIRST.TXT";
    ASSERT_TRUE(fe->savedialog(name));
    EXPECT_EQ(frame().statusline()->text(), "") << "not before the file is written";

    // This command is already stored, so the first wait returns at once. The second finds the slot
    // empty and runs events until the timer stores one; the line is checked after both.
    fe->store(Command(op::top));
    Node* current = nullptr;
    fe->waitforcommand(current);
    QTimer::singleShot(0, [this] { fe->store(Command(op::top)); });
    fe->waitforcommand(current);
    EXPECT_EQ(frame().statusline()->text(), "Saved to " + keep + "/first.txt");

    QString folder;
    whenmodal([&](QWidget* box) {
        folder = static_cast<QFileDialog*>(box)->directory().absolutePath();
        static_cast<QFileDialog*>(box)->reject();
    });
    name = "./SECOND.TXT";
    fe->savedialog(name);
    EXPECT_EQ(folder, keep);
}

TEST_F(DialogTest, SaveThatFailsIsNotToldAsSaved)
{
    whenmodal([](QWidget* box) { buttonnamed(box, "&OK")->click(); });
    String name = "./LOST.TXT";
    ASSERT_TRUE(fe->savedialog(name));
    // Answers the warning that showmessage opens. The failure is reported between the dialog and
    // the next wait, so the wait must no longer announce the file.
    whenmodal([](QWidget* box) { static_cast<QMessageBox*>(box)->accept(); });
    fe->showmessage("Could not save file to disk");
    QTimer::singleShot(0, [this] { fe->store(Command(op::top)); });
    Node* current = nullptr;
    fe->waitforcommand(current);
    EXPECT_FALSE(frame().statusline()->text().startsWith("Saved to"));
}

TEST_F(DialogTest, WaitWindowComesOnTheSecondTickAndCancelInterrupts)
{
    // The wait window's button and Ctrl+C in the main window are one Cancel.
    const std::pair<const char*, std::function<void(WaitWindow*)>> ways[] = {
        {"Cancel button", [](WaitWindow* wait) { QTest::mouseClick(wait->cancelbutton(), Qt::LeftButton); }},
        {"Ctrl+C", [this](WaitWindow*) { QTest::keyClick(&frame(), Qt::Key_C, Qt::ControlModifier); }},
    };
    for (const auto& [name, press] : ways) {
        SCOPED_TRACE(name);
        fe->allowwaitwindow(true);
        fe->idle();
        fe->setstatus("Receiving the news group list");
        fe->busy();
        EXPECT_EQ(fe->waitwindow(), nullptr);
        fe->busy();
        WaitWindow* wait = fe->waitwindow();
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(wait->windowTitle(), "Please Wait ...");
        EXPECT_EQ(wait->text(), "Receiving the news group list");
        EXPECT_EQ(wait->cancelbutton()->text(), "&Cancel");

        cancel::reset();
        press(wait);
        EXPECT_TRUE(cancel::pressed());
        EXPECT_EQ(fe->waitwindow(), nullptr);
        fe->busy();
        EXPECT_EQ(fe->waitwindow(), nullptr) << "gone until the next idle";

        fe->store(Command(op::top));
        Node* current = nullptr;
        fe->waitforcommand(current);
        EXPECT_FALSE(cancel::pressed());
        fe->allowwaitwindow(false);
    }
}

// The wait window tells how far a transfer has come, with a bar once the
// size is known.
TEST_F(DialogTest, WaitWindowShowsTheTransfersProgress)
{
    fe->allowwaitwindow(true);
    fe->idle();
    fe->setstatus("Receiving file...");
    fe->busy();
    fe->busy();
    WaitWindow* wait = fe->waitwindow();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->bar()->isHidden()) << "nothing counted yet";
    constexpr long long mb = 1024 * 1024;
    struct Step {
        long long sofar;
        long long total;
        const char* text;
        // -1: no bar.
        int bar;
    } steps[] = {
        {512 * 1024, -1, "Received 512 KB (1.0 MB/s)", -1},
        {10 * mb, 40 * mb, "Received 10.0 MB of 40.0 MB (1.0 MB/s)", 250},
        {40 * mb, 40 * mb, "Received 40.0 MB of 40.0 MB (1.0 MB/s)", 1000},
    };
    for (const Step& step : steps) {
        fe->progress(step.sofar, step.total, mb);
        EXPECT_EQ(wait->text(), step.text);
        EXPECT_EQ(wait->bar()->isVisible(), step.bar >= 0) << step.text;
        if (step.bar >= 0) {
            EXPECT_EQ(wait->bar()->value(), step.bar) << step.text;
        }
    }
    fe->idle();
    fe->allowwaitwindow(false);
}

// Once the engine waits again, a text that said work was under way goes,
// one that tells an outcome stays, and the identity shown is the one now.
TEST_F(DialogTest, StatusLineFollowsTheWorkAndTheIdentity)
{
    struct Case {
        const char* status;
        const char* after;
    } cases[] = {{"Updating information...", ""}, {"Receiving file...", ""}, {"Done.", "Done."},
                 {"Viewing Term dates", "Viewing Term dates"}};
    User before = user();
    for (const Case& c : cases) {
        fe->setstatus(c.status);
        QTimer::singleShot(0, [this] { fe->store(Command(op::top)); });
        Node* current = nullptr;
        fe->waitforcommand(current);
        EXPECT_EQ(frame().statusline()->text(), c.after) << c.status;
    }
    // A log-in on demand, with no button bar refresh of its own.
    user().loginname = "pat";
    user().fullname = "Pat Oldham";
    user().loggedin = true;
    QTimer::singleShot(0, [this] { fe->store(Command(op::top)); });
    Node* current = nullptr;
    fe->waitforcommand(current);
    EXPECT_EQ(frame().userline()->text(), "Pat Oldham (pat)");
    user() = before;
    QTimer::singleShot(0, [this] { fe->store(Command(op::top)); });
    fe->waitforcommand(current);
    EXPECT_EQ(frame().userline()->text(), "Public");
}

TEST_F(DialogTest, IdleRemovesTheWaitWindow)
{
    fe->allowwaitwindow(true);
    fe->idle();
    fe->busy();
    fe->busy();
    // A QPointer turns null when its object is deleted, which a plain pointer could not show.
    QPointer<WaitWindow> wait = fe->waitwindow();
    ASSERT_TRUE(wait);
    fe->idle();
    EXPECT_EQ(fe->waitwindow(), nullptr);
    // Objects handed to deleteLater go only when their delete event is handled. No event loop runs
    // here, so those events are sent by hand, for all receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wait.isNull());
    fe->allowwaitwindow(false);
}

TEST_F(DialogTest, StartupFormButtonsAnswerTheirChoice)
{
    struct Row {
        const char* button;
        StartupChoice choice;
    };
    const Row rows[] = {{"&Login", StartupChoice::login},
                        {"&Public", StartupChoice::publicuse},
                        {"&Config", StartupChoice::config},
                        {"&Quit", StartupChoice::quit}};
    for (const Row& row : rows) {
        StartupForm box(&frame());
        EXPECT_EQ(box.windowTitle(), "Startup");
        QPushButton* b = buttonnamed(&box, row.button);
        ASSERT_NE(b, nullptr) << row.button;
        b->click();
        EXPECT_EQ(box.choice(), row.choice) << row.button;
    }
    StartupForm box(&frame());
    EXPECT_TRUE(buttonnamed(&box, "&Login")->isDefault());
    EXPECT_FALSE(box.findChildren<QLabel*>().isEmpty());
    bool welcomed = false;
    for (QLabel* l : box.findChildren<QLabel*>())
        welcomed = welcomed || l->text() == "Welcome to Morlo!";
    EXPECT_TRUE(welcomed);
}

TEST_F(DialogTest, ConfigurationDialogOffersHostsOnly)
{
    int hostsopened = 0;
    ConfigDialog box([&hostsopened] { ++hostsopened; }, &frame());
    EXPECT_EQ(box.windowTitle(), "Configuration");
    struct Row {
        const char* text;
        bool enabled;
    };
    const Row rows[] = {{"&Hosts ...", true},   {"&Modem ...", false}, {"&Viewers ..", false},
                        {"&Preferences ...", false}, {"&Ok", true},       {"&Cancel", true}};
    for (const Row& row : rows) {
        QPushButton* b = box.button(row.text);
        ASSERT_NE(b, nullptr) << row.text;
        EXPECT_EQ(b->isEnabled(), row.enabled) << row.text;
    }
    box.button("&Hosts ...")->click();
    EXPECT_EQ(hostsopened, 1);
}

TEST_F(DialogTest, HostsDialogShowsSixteenFieldsInOrder)
{
    HostFields fields;
    // Distinct values tie each edit to its index; two swapped fields would show.
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = "value" + std::to_string(i);
    HostsDialog box(fields, &frame());
    EXPECT_EQ(box.windowTitle(), "Morlo Hosts");
    const char* labels[] = {"Initial Host:", "Port:", "Initial Path:", "NNTP Host:", "Alias Host:", "Port:",
                            "Help Host:",    "Port:", "Help Path:",    "Account Host:", "Port:",
                            "Mail Host:",    "Port:", "Mail Path:",    "Firewall Host:", "Port:"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        QLineEdit* edit = box.edit(i);
        EXPECT_EQ(edit->text().toStdString(), fields[i].str());
        QLabel* label = nullptr;
        // Finds the label through its buddy, because the text cannot tell them apart: Port: occurs
        // six times.
        for (QLabel* l : box.findChildren<QLabel*>())
            if (l->buddy() == edit)
                label = l;
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->text(), labels[i]) << i;
    }
    // Positions are compared only once the layout has run, which showing the box brings about.
    box.show();
    // A port stands on its host's row, to the right.
    EXPECT_EQ(box.edit(0)->y(), box.edit(1)->y());
    EXPECT_GT(box.edit(1)->x(), box.edit(0)->x());
    EXPECT_GT(box.edit(2)->y(), box.edit(0)->y());
    EXPECT_FALSE(buttonnamed(&box, "&Save")->isEnabled());

    box.edit(3)->setText("news.example");
    // The field already holds value13, so the 120 typed characters are cut where the total reaches
    // 99.
    QTest::keyClicks(box.edit(13), QString(120, QLatin1Char('m')));
    HostFields edited = box.fields();
    EXPECT_EQ(edited[3].str(), "news.example");
    EXPECT_EQ(edited[13].length(), 99);
}

TEST_F(DialogTest, HostsServiceReturnsTheEditsOnlyOnOk)
{
    for (bool ok : {true, false}) {
        HostFields fields;
        fields[0] = "localhost";
        whenmodal([ok](QWidget* box) {
            auto* hosts = static_cast<HostsDialog*>(box);
            hosts->edit(0)->setText("gopher.example");
            buttonnamed(hosts, ok ? "&Ok" : "&Cancel")->click();
        });
        EXPECT_EQ(fe->hostsdialog(fields), ok);
        EXPECT_EQ(fields[0].str(), ok ? "gopher.example" : "localhost");
    }
}

TEST(MDIApp, SecondStartRaisesTheFirst)
{
    TempDir dir;
    // The name lies in the temporary folder, so a running copy of the program cannot answer in
    // place of first.
    QString name = QString::fromStdString((dir.path() / "instance").string());
    MDIApp first(name);
    EXPECT_FALSE(MDIApp(name).raiserunning()) << "nobody runs yet";
    QWidget window;
    ASSERT_TRUE(first.listen(&window));
    QSignalSpy raised(&first, &MDIApp::raiserequested);
    EXPECT_TRUE(MDIApp(name).raiserunning());
    // The spy was attached before the second start. wait runs the event loop for up to two
    // seconds, as the signal arrives only through events.
    EXPECT_TRUE(raised.wait(2000));
}

// The rendezvous is its owner's alone; one left behind by a program that
// ended without cleaning up is taken over, and the instance removes it when it ends.
TEST(MDIApp, RendezvousIsPrivateAndTakesOverOneLeftBehind)
{
    TempDir dir;
    std::filesystem::path where = dir.path() / "instance";
    QString name = QString::fromStdString(where.string());
    std::ofstream(where) << "left behind";
    QWidget window;
    {
        MDIApp first(name);
        ASSERT_TRUE(first.listen(&window));
        struct stat st {};
        ASSERT_EQ(::stat(where.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may reach the running program";
        QSignalSpy raised(&first, &MDIApp::raiserequested);
        EXPECT_TRUE(MDIApp(name).raiserunning());
        EXPECT_TRUE(raised.wait(2000));
    }
    EXPECT_FALSE(std::filesystem::exists(where));
    EXPECT_FALSE(MDIApp(name).raiserunning());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 0) << "no working folder is left";
}

}
