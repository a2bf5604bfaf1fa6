#pragma once

#include <QFont>
#include <QString>

// The font for a label in a fixed room: base at the largest pixel size that
// lets text fit in room pixels, semi-condensed, but never below smallest.
QFont fittingfont(const QFont& base, const QString& text, int room, int largest, int smallest);
