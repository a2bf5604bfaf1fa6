#include "engine/family.h"

#include <vector>

namespace {

Composer g_composer = nullptr;

std::vector<SchemeRow>& schemes()
{
    static std::vector<SchemeRow> rows;
    return rows;
}

}

void plugin(const Family& family)
{
    addfactoryrows(family.rows);
    addactions(family.actions);
    if (family.composer)
        g_composer = family.composer;
    schemes().insert(schemes().end(), family.schemes.begin(), family.schemes.end());
}

std::span<const SchemeRow> schemerows()
{
    return schemes();
}

void unplugall()
{
    clearfactoryrows();
    clearactions();
    g_composer = nullptr;
    schemes().clear();
}

Composer composer()
{
    return g_composer;
}
