#include "winui/qtfrontend.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include "engine/ending.h"
#include "engine/node.h"
#include "engine/settings.h"
#include "winui/hostsdialog.h"
#include "winui/iconbar.h"
#include "winui/lineinput.h"
#include "winui/listwindow.h"
#include "winui/mainframe.h"
#include "winui/promptform.h"
#include "winui/qtstring.h"
#include "winui/remembered.h"
#include "winui/startupform.h"
#include "winui/waitwindow.h"

namespace {

// Busy ticks come thousands of times a second during a transfer; looking at
// the window system this often keeps it responsive at a tiny cost.
constexpr qint64 eventinterval_ms = 20;

// The program's own temporary files in the working directory are nobody's
// to save over; the save dialog leaves them out.
class HideTemporaries final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        static const QRegularExpression temporary(QStringLiteral("^tmp[A-Za-z0-9]{6}$"));
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        QModelIndex index = files->index(row, 0, parent);
        return files->isDir(index) || !temporary.match(files->fileName(index)).hasMatch() ||
               QFileInfo(files->filePath(index)).absolutePath() != QDir::currentPath();
    }
};

QString username()
{
    const User& who = user();
    if (!who.loggedin)
        return QStringLiteral("Public");
    QString login = toqt(who.loginname);
    QString full = toqt(who.fullname);
    return full.isEmpty() || full == login ? login : QStringLiteral("%1 (%2)").arg(full, login);
}

}

// Every box the front end opens: the status line's text belonged to the step
// before it, and the frame takes the keyboard back when the box closes, which
// without a window manager nobody else does.
class QtFrontEnd::BoxScope {
public:
    explicit BoxScope(QtFrontEnd& frontend) : m_frontend(frontend), m_focus(QApplication::focusWidget())
    {
        frontend.setstatus(String());
    }
    ~BoxScope()
    {
        MainFrame& frame = *m_frontend.m_frame;
        if (!frame.isVisible())
            return;
        frame.activateWindow();
        if (m_focus && m_focus->window() == &frame)
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    BoxScope(const BoxScope&) = delete;
    BoxScope& operator=(const BoxScope&) = delete;

private:
    QtFrontEnd& m_frontend;
    QPointer<QWidget> m_focus;
};

QtFrontEnd::QtFrontEnd()
    : m_frame(std::make_unique<MainFrame>(*this))
{
    m_frame->showuser(username());
    // The wait for a command sees the signal as soon as the loop wakes; the
    // byte itself is left, so every later wait sees it too.
    if (endingfd() >= 0) {
        m_ending = std::make_unique<QSocketNotifier>(endingfd(), QSocketNotifier::Read);
        QObject::connect(m_ending.get(), &QSocketNotifier::activated, m_ending.get(),
                         [this] { m_ending->setEnabled(false); });
    }
}

QtFrontEnd::~QtFrontEnd()
{
    if (m_busycursor)
        QApplication::restoreOverrideCursor();
    delete m_wait;
    // The frame's list windows delete their trees; objects may still reach
    // the front end while they go, so whoever installed it uninstalls it after.
    m_frame.reset();
}

Window* QtFrontEnd::newwindow()
{
    return m_frame->createlistwindow();
}

void QtFrontEnd::closewindow(Window* window)
{
    for (ListWindow* w : m_frame->listwindows())
        if (w == window) {
            delete w;
            return;
        }
}

void QtFrontEnd::closeallwindows()
{
    std::vector<ListWindow*> open = m_frame->listwindows();
    for (auto w = open.rbegin(); w != open.rend(); ++w)
        delete *w;
}

Window* QtFrontEnd::activewindow()
{
    return m_frame->activelistwindow();
}

void QtFrontEnd::waitevent()
{
    m_frame->setwaiting(true);
    showsecurity();
    // The work is done: a text that said it was under way is over, and a
    // log-in or log-out on the way shows beside the status line.
    if (status().str().ends_with("..."))
        setstatus(String());
    m_frame->showuser(username());
    m_frame->refreshcommands();
    if (!m_savedto.isEmpty()) {
        setstatus(fromqt(QStringLiteral("Saved to ") + m_savedto));
        m_savedto.clear();
    }
    m_frame->closependingwindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_frame->setwaiting(false);
    m_lastevents.restart();
}

void QtFrontEnd::processevents()
{
    if (m_lastevents.isValid() && m_lastevents.elapsed() < eventinterval_ms)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_lastevents.restart();
}

void QtFrontEnd::showstatusline(const String& text)
{
    m_frame->statusline()->setText(toqt(text));
    m_frame->statusline()->setCursorPosition(0);
}

void QtFrontEnd::openwaitwindow()
{
    auto* w = new WaitWindow(m_frame.get());
    QObject::connect(w, &WaitWindow::cancelled, w, [this] { cancelwait(); });
    m_wait = w;
    w->show();
}

void QtFrontEnd::updatewaitwindow(const String& text)
{
    if (m_wait)
        m_wait->settext(toqt(text));
}

void QtFrontEnd::showprogress(long long sofar, long long total)
{
    if (m_wait)
        m_wait->setprogress(sofar, total);
}

void QtFrontEnd::closewaitwindow()
{
    // Cancel closes the window from inside its own button's handler, so it
    // goes at the next wait rather than at once.
    if (m_wait) {
        m_wait->hide();
        m_wait->deleteLater();
    }
    m_wait = nullptr;
}

void QtFrontEnd::busycursor(int)
{
    // The system's busy cursor animates by itself; setting it once is enough.
    if (!m_busycursor) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_busycursor = true;
    }
}

void QtFrontEnd::arrowcursor()
{
    if (m_busycursor) {
        QApplication::restoreOverrideCursor();
        m_busycursor = false;
    }
}

void QtFrontEnd::showsecurity()
{
    Window* w = activewindow();
    Node* shown = w ? (w->document() ? w->document() : w->menu()) : nullptr;
    m_frame->showsecurity(shown ? toqt(shown->protection()) : QString());
}

void QtFrontEnd::refreshbar()
{
    showsecurity();
    m_frame->showuser(username());
    m_frame->iconbar()->relayout();
    m_frame->iconbar()->update();
}

bool QtFrontEnd::doaskline(const String& prompt, String& value)
{
    BoxScope scope(*this);
    LineInput box(toqt(prompt), toqt(value), m_frame.get());
    if (box.exec() != QDialog::Accepted)
        return false;
    value = fromqt(box.value());
    return true;
}

int QtFrontEnd::doform(const String& title, Form& form)
{
    BoxScope scope(*this);
    PromptForm box(title, form, m_frame.get());
    return box.exec() == QDialog::Accepted ? 1 : 0;
}

bool QtFrontEnd::doconfirm(const String& question)
{
    BoxScope scope(*this);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), toqt(question),
                    QMessageBox::Yes | QMessageBox::No, m_frame.get());
    return box.exec() == QMessageBox::Yes;
}

CertChoice QtFrontEnd::docertificate(const CertQuestion& question)
{
    BoxScope scope(*this);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Certificate"), toqt(question.text()), QMessageBox::NoButton,
                    m_frame.get());
    QPushButton* refuse = box.addButton(QStringLiteral("&Refuse"), QMessageBox::RejectRole);
    QPushButton* once = box.addButton(QStringLiteral("Accept &Once"), QMessageBox::AcceptRole);
    QPushButton* remember = box.addButton(QStringLiteral("&Accept and Remember"), QMessageBox::AcceptRole);
    box.setDefaultButton(refuse);
    box.setEscapeButton(refuse);
    box.exec();
    if (box.clickedButton() == once)
        return CertChoice::once;
    if (box.clickedButton() == remember)
        return CertChoice::remember;
    return CertChoice::refuse;
}

void QtFrontEnd::domessage(const String& text)
{
    // An error after the save dialog means the file was not saved.
    m_savedto.clear();
    BoxScope scope(*this);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error!"), toqt(text), QMessageBox::Ok,
                    m_frame.get());
    box.exec();
}

bool QtFrontEnd::dosavedialog(String& name)
{
    BoxScope scope(*this);
    // The name offered lies in the working directory; the dialog opens where
    // the last file was saved, if anywhere, and offers the name there.
    QString folder = remembered::savefolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::currentPath();
    QFileDialog box(m_frame.get(), QStringLiteral("File Save As"), folder);
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    box.setViewMode(QFileDialog::Detail);
    // Saving appends to an existing file, so there is nothing to confirm.
    box.setOption(QFileDialog::DontConfirmOverwrite, true);
    box.setProxyModel(new HideTemporaries(&box));
    box.setLabelText(QFileDialog::FileName, QStringLiteral("File&name:"));
    box.setLabelText(QFileDialog::LookIn, QStringLiteral("&Directories:"));
    box.setLabelText(QFileDialog::Accept, QStringLiteral("&OK"));
    box.setLabelText(QFileDialog::Reject, QStringLiteral("&Cancel"));
    // The folder's label is the one without a buddy, which would show its
    // ampersand as it stands.
    if (auto* lookin = box.findChild<QLabel*>(QStringLiteral("lookInLabel")))
        lookin->setBuddy(box.findChild<QComboBox*>(QStringLiteral("lookInCombo")));
    if (auto* details = box.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    box.resize(760, 460);
    box.selectFile(QFileInfo(toqt(name)).fileName());
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    QString chosen = box.selectedFiles().front();
    name = fromqt(chosen);
    remembered::setsavefolder(QFileInfo(chosen).absolutePath());
    m_savedto = chosen;
    return true;
}

StartupChoice QtFrontEnd::dostartupform()
{
    BoxScope scope(*this);
    StartupForm box(m_frame.get());
    box.exec();
    return box.choice();
}

void QtFrontEnd::doconfigdialog(const std::function<void()>& hosts)
{
    BoxScope scope(*this);
    ConfigDialog box(hosts, m_frame.get());
    box.exec();
}

bool QtFrontEnd::dohostsdialog(HostFields& fields)
{
    BoxScope scope(*this);
    HostsDialog box(fields, m_frame.get());
    if (box.exec() != QDialog::Accepted)
        return false;
    fields = box.fields();
    return true;
}
