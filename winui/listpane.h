#pragma once

#include <QWidget>

class QTreeView;
class RowModel;
class QPlainTextEdit;
class ListPane;

// The handle between a list window's list and its text panel: it spans the
// gap between them, so the boundary can be dragged from anywhere along it.
class Sash final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 7;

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

// The client area of a list window: the list on top, the sash, the text panel
// below. The list starts as high as the user last dragged it.
class ListPane final : public QWidget {
    Q_OBJECT
public:
    explicit ListPane(QWidget* parent);

    QTreeView* list() const { return m_list; }
    RowModel* rows() const { return m_rows; }
    QPlainTextEdit* panel() const { return m_panel; }
    Sash* sash() const { return m_sash; }
    int listheight() const;

    // The line that follows a drag, and where the list ends when it is let go.
    void showdragline(int y);
    void enddrag(int y);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    // As the user last dragged it; 0 until then.
    int m_listheight;
    RowModel* m_rows;
    QTreeView* m_list;
    QPlainTextEdit* m_panel;
    Sash* m_sash;
    QWidget* m_dragline;
};
