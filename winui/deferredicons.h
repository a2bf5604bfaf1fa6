#pragma once

#include <QProxyStyle>

// The style in use, with its standard icons made when first drawn. A menu bar
// asks for its overflow button's icon when it is made, and a list window for
// the icons of its system menu; making one has Qt load every image format
// plug-in it has to learn what the file is, though neither icon shows at the start.
class DeferredIconStyle final : public QProxyStyle {
    Q_OBJECT
public:
    explicit DeferredIconStyle(const QString& base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// The name of the style that draws, seen through proxies like the one above.
QString basestylename(const QStyle* style);
