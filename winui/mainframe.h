#pragma once

#include <QKeyCombination>
#include <QMainWindow>

#include <vector>

class QLineEdit;
class QMdiArea;
class QMenu;
class IconBar;
class ListWindow;
class QtFrontEnd;

// The main window: the icon bar, the MDI area holding the list windows and
// the status line, with the menus and accelerator keys. Every handler only
// stores an op code (or raises the interrupt flag) for the engine to take at
// its next wait; the About box and the configuration dialog open at once.
class MainFrame final : public QMainWindow {
    Q_OBJECT
public:
    // The MDI actions of the "&Window" popup carry these numbers.
    static constexpr int arrangeicons = 24335;
    static constexpr int tile = 24336;
    static constexpr int cascade = 24337;
    static constexpr int closeall = 24338;

    explicit MainFrame(QtFrontEnd& frontend);
    ~MainFrame() override;

    IconBar* iconbar() const { return m_iconbar; }
    QMdiArea* mdiarea() const { return m_mdi; }
    QLineEdit* statusline() const { return m_status; }
    ListWindow* activelistwindow() const { return m_active; }
    const std::vector<ListWindow*>& listwindows() const { return m_windows; }

    // A new list window, titled "Wait..." and made the active one; the first
    // opens maximised when none is active.
    ListWindow* createlistwindow();
    // Windows the user closed while the engine was busy go now.
    void closependingwindows();

    // What a menu item or an accelerator key sends, and what an icon button sends.
    void command(int number);
    void buttoncommand(int number);
    // The accelerator table: answers whether the key was one of its keys.
    bool accelerator(QKeyCombination key);
    // The menu action carrying a command number, for keyboard access and tests.
    QAction* action(int number) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildmenus();
    void fillwindowmenu();
    void arrangeminimised();
    void going(ListWindow* window);
    void maximisenext();

    QtFrontEnd& m_frontend;
    IconBar* m_iconbar;
    QMdiArea* m_mdi;
    QLineEdit* m_status;
    QMenu* m_windowmenu = nullptr;
    ListWindow* m_active = nullptr;
    std::vector<ListWindow*> m_windows;
    std::vector<QAction*> m_actions;
};
