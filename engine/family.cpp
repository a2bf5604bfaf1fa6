/*
 * Hands a family's tables to the factory and the action list, and keeps the composer itself.
 */
#include "engine/family.h"

namespace {

Composer g_composer = nullptr;

}

void plugin(const Family& family)
{
    addfactoryrows(family.rows);
    addactions(family.actions);
    // A family without a help maker leaves an earlier one installed.
    if (family.helpmenu)
        sethelpmaker(family.helpmenu);
    if (family.composer)
        g_composer = family.composer;
}

void unplugall()
{
    clearfactoryrows();
    clearactions();
    sethelpmaker(nullptr);
    g_composer = nullptr;
}

Composer composer()
{
    return g_composer;
}
