/*
 * Builds icon paths, registering the icon resource once before the first path is handed out.
 */
#include "winui/resources.h"

#include <QtGlobal>

void loadicons()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)loaded;
}

QString iconpath(const QString& name)
{
    loadicons();
    return QStringLiteral(":/icons/%1.svg").arg(name);
}
