#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QSvgRenderer;

// One labelled icon button. It reports a click only when the mouse is
// released over its icon area, as a push button would.
class BarIcon final : public QWidget {
    Q_OBJECT
public:
    // icon: an SVG resource with the faces "up" and "down".
    BarIcon(const QString& label, int number, const QString& icon, QSize iconsize, QWidget* parent);
    ~BarIcon() override;

    const QString& label() const { return m_label; }
    int number() const { return m_number; }
    bool pressed() const { return m_pressed; }
    int iconareaheight() const { return m_iconarea; }

    QSize sizeHint() const override;

signals:
    void clicked(int number);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    int m_number;
    std::unique_ptr<QSvgRenderer> m_faces;
    QSize m_iconsize;
    int m_iconarea;
    bool m_pressed = false;
};

// The strip of icon buttons under the menu bar. What does not fit is reached
// with the two arrow buttons; the first button shown survives resizes.
class IconBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barheight = 70;

    explicit IconBar(QWidget* parent);

    // A button at the end of the bar that triggers action, labelled with its
    // icon text and showing the faces of the icon resource named icon.
    void addbutton(QAction* action, const QString& icon);

    int buttoncount() const { return static_cast<int>(m_buttons.size()); }
    BarIcon* button(int i) const { return m_buttons[static_cast<std::size_t>(i)]; }
    BarIcon* leftarrow() const { return m_left; }
    BarIcon* rightarrow() const { return m_right; }
    // 1-based, as the arrows count it.
    int firstshown() const { return m_first; }
    void scroll(int number);
    void relayout();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<BarIcon*> m_buttons;
    BarIcon* m_left;
    BarIcon* m_right;
    int m_first = 1;
};
