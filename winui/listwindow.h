#pragma once

#include <QMdiSubWindow>
#include <QWidget>

#include "engine/frontend.h"
#include "winui/listhost.h"

class QListWidget;
class QPlainTextEdit;
class ListPane;

// The small handle between a list window's list and its text panel; dragging
// it moves the boundary.
class Sash final : public QWidget {
    Q_OBJECT
public:
    explicit Sash(ListPane* owner);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ListPane* m_owner;
    bool m_dragging = false;
    int m_startheight = 0;
    int m_starty = 0;
};

// The client area of a list window: the list on top, the sash, the text panel below.
class ListPane final : public QWidget {
    Q_OBJECT
public:
    explicit ListPane(QWidget* parent);

    QListWidget* list() const { return m_list; }
    QPlainTextEdit* panel() const { return m_panel; }
    Sash* sash() const { return m_sash; }
    int listheight() const { return m_listheight; }

    // The line that follows a drag, and where the list ends when it is let go.
    void showdragline(int y);
    void enddrag(int y);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    int m_listheight = 100;
    QListWidget* m_list;
    QPlainTextEdit* m_panel;
    Sash* m_sash;
    QWidget* m_dragline;
};

// An MDI child showing one object tree: the engine's rows go to the list, its
// texts to the panel. The window holds no protocol state: what the user does
// in it goes to its host; closing it deletes the tree it shows.
class ListWindow final : public QMdiSubWindow, public Window {
    Q_OBJECT
public:
    explicit ListWindow(ListHost& host, QWidget* parent = nullptr);
    ~ListWindow() override;

    void clear() override;
    void addline(const String& line) override;
    void selectrow(int row) override;
    int selectedrow() const override;
    int rowcount() const override;
    void settext(const String& text) override;
    void setcaption(const String& text) override;

    ListPane* pane() const { return m_pane; }
    // Moves the selection by delta rows, kept within the list; the menu is not told.
    void moveselection(int delta);
    // Closed by the user while the engine was busy with it: closed at the next wait.
    bool closepending() const { return m_closepending; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ListHost& m_host;
    ListPane* m_pane;
    bool m_closepending = false;
};
