#include "winui/qtfrontend.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "winui/hostsdialog.h"
#include "winui/iconbar.h"
#include "winui/lineinput.h"
#include "winui/listwindow.h"
#include "winui/mainframe.h"
#include "winui/promptform.h"
#include "winui/qtstring.h"
#include "winui/startupform.h"
#include "winui/waitwindow.h"

namespace {

// Busy ticks come thousands of times a second during a transfer; looking at
// the window system this often keeps it responsive at a tiny cost.
constexpr qint64 eventinterval_ms = 20;

}

QtFrontEnd::QtFrontEnd()
    : m_frame(std::make_unique<MainFrame>(*this))
{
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

Window* QtFrontEnd::activewindow()
{
    return m_frame->activelistwindow();
}

void QtFrontEnd::waitevent()
{
    m_frame->setwaiting(true);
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

void QtFrontEnd::refreshbar()
{
    m_frame->iconbar()->relayout();
    m_frame->iconbar()->update();
}

bool QtFrontEnd::doaskline(const String& prompt, String& value)
{
    LineInput box(toqt(prompt), toqt(value), m_frame.get());
    if (box.exec() != QDialog::Accepted)
        return false;
    value = fromqt(box.value());
    return true;
}

int QtFrontEnd::doform(const String& title, Form& form)
{
    PromptForm box(title, form, m_frame.get());
    return box.exec() == QDialog::Accepted ? 1 : 0;
}

bool QtFrontEnd::doconfirm(const String& question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), toqt(question),
                    QMessageBox::Yes | QMessageBox::No, m_frame.get());
    return box.exec() == QMessageBox::Yes;
}

void QtFrontEnd::domessage(const String& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error!"), toqt(text), QMessageBox::Ok,
                    m_frame.get());
    box.exec();
}

bool QtFrontEnd::dosavedialog(String& name)
{
    QFileDialog box(m_frame.get(), QStringLiteral("File Save As"), QDir::currentPath());
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    // Saving appends to an existing file, so there is nothing to confirm.
    box.setOption(QFileDialog::DontConfirmOverwrite, true);
    box.setLabelText(QFileDialog::FileName, QStringLiteral("File&name:"));
    box.setLabelText(QFileDialog::LookIn, QStringLiteral("&Directories:"));
    box.setLabelText(QFileDialog::Accept, QStringLiteral("&OK"));
    box.setLabelText(QFileDialog::Reject, QStringLiteral("&Cancel"));
    box.selectFile(toqt(name));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    name = fromqt(box.selectedFiles().front());
    return true;
}

StartupChoice QtFrontEnd::dostartupform()
{
    StartupForm box(m_frame.get());
    box.exec();
    return box.choice();
}

void QtFrontEnd::doconfigdialog(const std::function<void()>& hosts)
{
    ConfigDialog box(hosts, m_frame.get());
    box.exec();
}

bool QtFrontEnd::dohostsdialog(HostFields& fields)
{
    HostsDialog box(fields, m_frame.get());
    if (box.exec() != QDialog::Accepted)
        return false;
    fields = box.fields();
    return true;
}
