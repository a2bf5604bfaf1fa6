#include "winui/svgicon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <memory>

namespace {

class SvgIconEngine final : public QIconEngine {
public:
    explicit SvgIconEngine(QString path) : m_path(std::move(path)) {}

    QIconEngine* clone() const override { return new SvgIconEngine(m_path); }

    QString key() const override { return QStringLiteral("winmorlo-svg"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QSize fitted = renderer().defaultSize();
        if (fitted.isEmpty())
            return size;
        fitted.scale(size, Qt::KeepAspectRatio);
        return fitted;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap drawn = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Keyed by what is asked, so that a second window's icon of the same
        // size is drawn without reading the file again.
        QString cachekey = QStringLiteral("winmorlo-svg:%1:%2x%3:%4:%5")
                               .arg(m_path)
                               .arg(size.width())
                               .arg(size.height())
                               .arg(int(mode))
                               .arg(scale);
        QPixmap drawn;
        if (QPixmapCache::find(cachekey, &drawn))
            return drawn;
        QSize pixels = actualSize(size * scale, mode, state);
        if (pixels.isEmpty())
            return QPixmap();
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            renderer().render(&p);
        }
        drawn = QPixmap::fromImage(image);
        // Greyed and selected looks come from the style, as for any other icon.
        if (mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            QPixmap styled = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
            if (!styled.isNull())
                drawn = styled;
        }
        drawn.setDevicePixelRatio(scale);
        QPixmapCache::insert(cachekey, drawn);
        return drawn;
    }

    bool isNull() override { return !renderer().isValid(); }

private:
    QSvgRenderer& renderer()
    {
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(m_path);
        return *m_renderer;
    }

    QString m_path;
    std::unique_ptr<QSvgRenderer> m_renderer;
};

}

QIcon svgicon(const QString& path)
{
    return QIcon(new SvgIconEngine(path));
}
