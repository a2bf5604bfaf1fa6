#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>

#include <memory>

#include "engine/frontend.h"
#include "winui/waitwindow.h"

class MainFrame;

// The Qt front end: the engine's waits run Qt's event loop, and its windows,
// forms and boxes are the main frame's.
class QtFrontEnd final : public FrontEnd {
public:
    QtFrontEnd();
    ~QtFrontEnd() override;

    MainFrame& frame() const { return *m_frame; }

    Window* newwindow() override;
    void closewindow(Window* window) override;
    Window* activewindow() override;
    void closeallwindows() override;

    WaitWindow* waitwindow() const { return m_wait; }
    void refreshbar() override;
    bool handoff(const Handoff& place) override;

protected:
    void waitevent() override;
    void processevents() override;
    void showstatusline(const String& text) override;
    // The security line from the active window's document or menu.
    void showsecurity();
    void openwaitwindow() override;
    void updatewaitwindow(const String& text) override;
    void closewaitwindow() override;
    void showprogress(long long sofar, long long total) override;
    void busycursor(int frame) override;
    void arrowcursor() override;

    bool doaskline(const String& prompt, String& value) override;
    int doform(const String& title, Form& form) override;
    bool doconfirm(const String& question) override;
    void domessage(const String& text) override;
    bool dosavedialog(String& name) override;
    StartupChoice dostartupform() override;
    void doconfigdialog(const std::function<void()>& hosts) override;
    bool dohostsdialog(HostFields& fields) override;
    CertChoice docertificate(const CertQuestion& question) override;

private:
    class BoxScope;

    std::unique_ptr<MainFrame> m_frame;
    // Where the file chosen in the save dialog went, told on the status line
    // at the next wait unless an error came first.
    QString m_savedto;
    QPointer<WaitWindow> m_wait;
    QElapsedTimer m_lastevents;
    bool m_busycursor = false;
    // Wakes the event loop when a signal asks the program to end.
    std::unique_ptr<QSocketNotifier> m_ending;
};
