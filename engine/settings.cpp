/*
 * Holds the one Settings and the one User that the program shares, each made on first use, and
 * builds descriptors from the settings.
 */
#include "engine/settings.h"

#include <string>

Settings& settings()
{
    static Settings values;
    return values;
}

User& user()
{
    static User identity;
    return identity;
}

void setplaceholderuser()
{
    User& u = user();
    // Clears the handle, email and login flag too, which the lines below do not set.
    u = User();
    u.loginname = "DOS_User";
    u.fullname = "Unknown_DOS_User";
    u.machinename = "Some_DOS_Machine";
}

String rootdescriptor()
{
    const Settings& s = settings();
    return "1Main Menu\t" + s.initialpath + '\t' + s.initialhost + '\t' + std::to_string(s.initialport);
}

String helpdescriptor()
{
    const Settings& s = settings();
    return "1Morlo Online Help\t" + s.helppath + '\t' + s.helphost + '\t' + std::to_string(s.helpport);
}
