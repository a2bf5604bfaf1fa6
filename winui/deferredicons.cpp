#include "winui/deferredicons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace {

class DeferredIcon final : public QIconEngine {
public:
    explicit DeferredIcon(std::function<QIcon()> make) : m_make(std::move(make)) {}

    QIconEngine* clone() const override { return new DeferredIcon(*this); }
    QString key() const override { return QStringLiteral("winmorlo-deferred"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return real().availableSizes(mode, state);
    }
    QString iconName() override { return real().name(); }
    bool isNull() override { return real().isNull(); }

private:
    DeferredIcon(const DeferredIcon&) = default;

    QIcon& real()
    {
        if (m_make) {
            m_icon = m_make();
            m_make = nullptr;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

}

DeferredIconStyle::DeferredIconStyle(const QString& base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    // An option lives only as long as the call; an icon asked with one is made now.
    if (option)
        return QProxyStyle::standardIcon(icon, option, widget);
    QPointer<const QWidget> asker(widget);
    QPointer<const DeferredIconStyle> self(this);
    return QIcon(new DeferredIcon([self, asker, icon] {
        return self ? self->QProxyStyle::standardIcon(icon, nullptr, asker.data()) : QIcon();
    }));
}

QString basestylename(const QStyle* style)
{
    while (auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    return style ? style->name() : QString();
}
