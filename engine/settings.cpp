#include "engine/settings.h"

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
    u = User();
    u.loginname = "DOS_User";
    u.fullname = "Unknown_DOS_User";
    u.machinename = "Some_DOS_Machine";
}
