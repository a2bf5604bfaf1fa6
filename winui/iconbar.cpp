#include "winui/iconbar.h"

#include <QAction>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include "winui/actions.h"
#include "winui/fonts.h"
#include "winui/resources.h"

namespace {

constexpr int gap = 5;
constexpr int labelstrip = 18;

}

BarIcon::BarIcon(const QString& label, int number, const QString& icon, QSize iconsize, QWidget* parent)
    : QWidget(parent),
      m_label(label),
      m_number(number),
      m_faces(std::make_unique<QSvgRenderer>(icon)),
      m_iconsize(iconsize),
      m_iconarea(iconsize.height() + 10)
{
    setFixedSize(sizeHint());
    setToolTip(label);
    setAccessibleName(label.isEmpty() ? icon : label);
}

// Defined here, where QSvgRenderer is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
BarIcon::~BarIcon() = default;

// A 32 by 32 icon gives a button 42 wide and 42 + 18 = 60 high, which with a gap of 5 above and
// below fills the bar height of 70.
QSize BarIcon::sizeHint() const
{
    return {m_iconsize.width() + 10, m_iconarea + labelstrip};
}

void BarIcon::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    update();
}

// Qt reports the second press of a quick pair as a double click; taken as a press, it lets two
// fast clicks count twice.
void BarIcon::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void BarIcon::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    // Cleared before the position is tested, so letting go outside the icon area cancels the
    // press. The label strip counts as outside: with a 32 pixel icon, a release at y = 50 emits
    // nothing.
    m_pressed = false;
    update();
    QPoint at = event->position().toPoint();
    if (at.x() >= 0 && at.y() >= 0 && at.x() <= width() && at.y() <= m_iconarea)
        emit clicked(m_number);
}

void BarIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPalette& pal = palette();
    QRect area(0, 0, width(), m_iconarea);
    p.fillRect(rect(), pal.color(QPalette::Button));

    // A raised bevel when up, a sunken one when pressed, inside a black frame.
    QColor light = pal.color(QPalette::Light);
    QColor dark = pal.color(QPalette::Dark);
    QRect bevel = area.adjusted(1, 1, -2, -2);
    p.setPen(m_pressed ? dark : light);
    p.drawLine(bevel.topLeft(), bevel.topRight());
    p.drawLine(bevel.topLeft(), bevel.bottomLeft());
    p.setPen(m_pressed ? light : dark);
    p.drawLine(bevel.bottomLeft(), bevel.bottomRight());
    p.drawLine(bevel.topRight(), bevel.bottomRight());
    p.setPen(Qt::black);
    p.drawRect(area.adjusted(0, 0, -1, -1));

    p.setRenderHint(QPainter::Antialiasing, true);
    int offset = m_pressed ? 7 : 5;
    QRectF face(offset, offset, m_iconsize.width(), m_iconsize.height());
    const QString id = m_pressed ? QStringLiteral("down") : QStringLiteral("up");
    // A greyed button's face shows faintly.
    p.setOpacity(isEnabled() ? 1.0 : 0.35);
    if (m_faces->elementExists(id))
        m_faces->render(&p, id, face);
    else
        m_faces->render(&p, face);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setOpacity(1.0);

    if (m_label.isEmpty())
        return;
    QRect strip(0, m_iconarea + 2, width(), 13);
    p.fillRect(strip, pal.color(QPalette::Base));
    p.setPen(Qt::white);
    p.drawRect(strip.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    // Small and condensed, shrunk further for a long label so that it never
    // runs past the button's edges.
    p.setFont(fittingfont(font(), m_label, width() - 2, 11, 7));
    p.drawText(strip, Qt::AlignCenter, m_label);
}

IconBar::IconBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("IconBar"));
    setAutoFillBackground(true);
    m_left = new BarIcon(QString(), cmd::leftarrow, iconpath(QStringLiteral("leftarrow")), {8, 32}, this);
    m_left->setObjectName(QStringLiteral("left_arrow"));
    m_left->setToolTip(tr("More buttons to the left"));
    m_right = new BarIcon(QString(), cmd::rightarrow, iconpath(QStringLiteral("rightarrow")), {8, 32}, this);
    m_right->setObjectName(QStringLiteral("right_arrow"));
    m_right->setToolTip(tr("More buttons to the right"));
    connect(m_left, &BarIcon::clicked, this, &IconBar::scroll);
    connect(m_right, &BarIcon::clicked, this, &IconBar::scroll);
    setFixedHeight(barheight);
}

void IconBar::addbutton(QAction* action, const QString& icon)
{
    auto* b = new BarIcon(action->iconText(), action->data().toInt(), iconpath(icon), {32, 32}, this);
    connect(b, &BarIcon::clicked, action, &QAction::trigger);
    // A greyed command's button is greyed too, and takes no clicks.
    connect(action, &QAction::changed, b, [b, action] { b->setEnabled(action->isEnabled()); });
    m_buttons.push_back(b);
    relayout();
}

QSize IconBar::sizeHint() const
{
    return {550, barheight};
}

// Keeps m_first between 1 and the button count, so scrolling right stops with the last button
// still in view.
void IconBar::scroll(int number)
{
    if (number == cmd::leftarrow && m_first > 1)
        --m_first;
    else if (number == cmd::rightarrow && m_first < buttoncount())
        ++m_first;
    relayout();
    update();
}

void IconBar::resizeEvent(QResizeEvent*)
{
    relayout();
}

void IconBar::relayout()
{
    const int w = width();
    int x = gap;
    if (m_first == 1) {
        m_left->hide();
    } else {
        m_left->move(gap, gap);
        m_left->show();
        x = gap + m_left->width() + gap;
    }
    // Once one button doesn't fit, the later ones are hidden too, even a narrower one, so the row
    // has no holes.
    bool allfit = true;
    for (int i = 0; i < buttoncount(); ++i) {
        BarIcon* b = m_buttons[static_cast<std::size_t>(i)];
        if (i + 1 < m_first) {
            b->hide();
            continue;
        }
        bool last = i + 1 == buttoncount();
        // Each button but the last must leave room for the right arrow. With two buttons 42 wide,
        // an arrow 18 wide and m_first at 1, the first needs 5 + 42 + 5 + 18 = 70 and the second
        // 52 + 42 + 5 = 99: a bar 100 wide shows both, one 99 wide shows the first and the arrow.
        int need = x + b->width() + gap + (last ? 0 : m_right->width());
        if (allfit && need < w) {
            b->move(x, gap);
            b->show();
            x += b->width() + gap;
        } else {
            allfit = false;
            b->hide();
        }
    }
    if (allfit) {
        m_right->hide();
    } else {
        m_right->move(w - m_right->width() - gap, gap);
        m_right->show();
    }
}
