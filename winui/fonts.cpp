/*
 * Tries sizes from largest downwards and keeps the first that fits; at smallest the text may still
 * overrun.
 */
#include "winui/fonts.h"

#include <QFontMetrics>

QFont fittingfont(const QFont& base, const QString& text, int room, int largest, int smallest)
{
    QFont font = base;
    font.setStretch(QFont::SemiCondensed);
    for (int px = largest; px >= smallest; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            break;
    }
    return font;
}
