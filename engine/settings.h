#pragma once

#include <cstdint>

#include "engine/string.h"

// The servers and paths the program talks to. Built-in values first, then the
// configuration file, then the hosts dialog; nothing is written back.
struct Settings {
    String initialhost = "localhost";
    std::uint16_t initialport = 8337;
    String initialpath = "/";
    String nntphost = "localhost";
    String aliashost = "localhost";
    std::uint16_t aliasport = 8337;
    String helphost = "localhost";
    std::uint16_t helpport = 8337;
    String helppath = "1/doc/usersman.curses";
    String accounthost = "localhost";
    std::uint16_t accountport = 4001;
    String mailhost = "localhost";
    std::uint16_t mailport = 25;
    String mailpath = "/usr/spool/mail/";
    String organization = "Morlo";
};

// Who the user is; placeholders until a login fills it.
struct User {
    String loginname;
    String fullname;
    String machinename;
    String handle;
    String email;
    bool loggedin = false;
};

Settings& settings();
User& user();
// The identity used before anyone has logged in.
void setplaceholderuser();

// The descriptors of the two places every run can open: the Main Menu on the
// initial server and the online help.
String rootdescriptor();
String helpdescriptor();
