#pragma once

#include <QIcon>
#include <QString>

// An icon drawn from one of our SVG resources. The file is read when the icon
// is first drawn, not when it is made: the frame makes an icon for every
// command at its start, and most are seen only when a menu opens.
QIcon svgicon(const QString& path);
