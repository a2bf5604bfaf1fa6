#pragma once

#include <QByteArray>
#include <QString>

// What the window remembers between runs. It is kept with QSettings in the
// user's configuration directory, apart from the working directory's files.
namespace remembered {
int listheight(int fallback);
void setlistheight(int height);
QByteArray framegeometry();
void setframegeometry(const QByteArray& geometry);
// The folder the last file was saved to; empty when none was.
QString savefolder();
void setsavefolder(const QString& folder);
}
