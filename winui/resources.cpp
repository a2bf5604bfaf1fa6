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
