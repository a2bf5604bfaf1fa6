/*
 * Keeps a few window values in one INI file. Each call opens its own QSettings, whose destructor
 * writes changes out, so callers need no flush and no order of calls.
 */
#include "winui/remembered.h"

#include <QSettings>

namespace {

QSettings store()
{
    return {QSettings::IniFormat, QSettings::UserScope, QStringLiteral("WinMorlo"), QStringLiteral("winmorlo")};
}

const QString listkey = QStringLiteral("window/listheight");
const QString framekey = QStringLiteral("window/frame");
const QString folderkey = QStringLiteral("save/folder");

}

namespace remembered {

int listheight(int fallback)
{
    bool ok = false;
    int height = store().value(listkey).toInt(&ok);
    // A missing entry, one that is not a number, zero and negative heights all give the fallback.
    return ok && height > 0 ? height : fallback;
}

void setlistheight(int height)
{
    store().setValue(listkey, height);
}

QByteArray framegeometry()
{
    return store().value(framekey).toByteArray();
}

void setframegeometry(const QByteArray& geometry)
{
    store().setValue(framekey, geometry);
}

QString savefolder()
{
    return store().value(folderkey).toString();
}

void setsavefolder(const QString& folder)
{
    store().setValue(folderkey, folder);
}

}
