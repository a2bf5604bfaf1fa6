#pragma once

#include <QKeyCombination>
#include <QMainWindow>

#include <vector>

#include "winui/listhost.h"

class FrontEnd;
class QAction;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class IconBar;
class ListWindow;
struct ActionDef;

// The main window: the icon bar, the MDI area holding the list windows and
// the status line, with every action of the menus, accelerator keys and icon
// buttons. Every handler only stores an op code (or presses Cancel) for the
// engine to take at its next wait; the About box and the
// configuration dialog open at once.
class MainFrame final : public QMainWindow, public ListHost {
    Q_OBJECT
public:
    explicit MainFrame(FrontEnd& frontend);
    ~MainFrame() override;

    IconBar* iconbar() const { return m_iconbar; }
    QMdiArea* mdiarea() const { return m_mdi; }
    QLineEdit* statusline() const { return m_status; }
    // Beside the status line: who is logged in.
    QLabel* userline() const { return m_user; }
    void showuser(const QString& text);
    // Beside it: what protects the active window's connection ("TLSv1.3,
    // certificate verified"); hidden when nothing is said.
    QLabel* securityline() const { return m_security; }
    void showsecurity(const QString& text);
    ListWindow* activelistwindow() const { return m_active; }
    const std::vector<ListWindow*>& listwindows() const { return m_windows; }

    // A new list window, titled "Wait..." and made the active one; the first
    // opens maximised when none is active.
    ListWindow* createlistwindow();
    // Greys out the commands the active window's object does not take.
    void refreshcommands();
    // Windows the user closed while the engine was busy go now.
    void closependingwindows();
    // Set while the engine waits for a command, when nothing of it runs.
    void setwaiting(bool waiting) { m_waiting = waiting; }

    // The accelerator table: answers whether the key was one of its keys.
    bool accelerator(QKeyCombination key);
    // The MDI area shows its windows as tabs (View > Tabs, kept in the settings as window.tabs).
    bool tabbed() const;
    void settabbed(bool on);
    // The frame's geometry as it was left last time, or maximised.
    void showasremembered();

    bool mayclose() const override { return m_waiting; }
    void rowselected(ListWindow& window, int row) override;
    void rowchosen(ListWindow& window, int row) override;
    void retitle() override;
    void going(ListWindow& window) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildactions();
    void buildmenus();
    void fillwindowmenu();
    void run(const ActionDef& action);
    const ActionDef* keyaction(QKeyCombination key) const;
    // Keys the text panel keeps for itself: it scrolls, copies what is selected,
    // and takes Enter for nothing.
    bool panelkey(QWidget* widget, QKeyCombination key);
    void leavedocument(ListWindow& window);
    void arrangeminimised();
    // Cascade and Tile with every window's caption in sight.
    void cascade();
    void tile();
    void maximisenext();

    FrontEnd& m_frontend;
    IconBar* m_iconbar;
    QMdiArea* m_mdi;
    QLineEdit* m_status;
    QLabel* m_user;
    QLabel* m_security;
    QMenu* m_windowmenu = nullptr;
    ListWindow* m_active = nullptr;
    std::vector<ListWindow*> m_windows;
    // One per row of the action table, in its order.
    std::vector<QAction*> m_actions;
    bool m_waiting = false;
};
