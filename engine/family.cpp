#include "engine/family.h"

void plugin(const Family& family)
{
    addfactoryrows(family.rows);
    addactions(family.actions);
    if (family.helpmenu)
        sethelpmaker(family.helpmenu);
}

void unplugall()
{
    clearfactoryrows();
    clearactions();
    sethelpmaker(nullptr);
}
