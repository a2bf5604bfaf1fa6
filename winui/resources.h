#pragma once

#include <QString>

// Makes the icon resource available; the icons live in this static library,
// whose resource table the linker would otherwise leave out. Safe to repeat.
void loadicons();
// The resource path of the icon named name (its SVG file without ".svg").
QString iconpath(const QString& name);
