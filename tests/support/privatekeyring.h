#pragma once

#include <cstdlib>
#include <string>

#include "engine/keyring.h"

// Why a test that writes to the keyring cannot run here, empty when it can.
// Only the private session tests/support/keyringsession.sh builds will do:
// a test must never write into the keyring of the user running it.
inline std::string nokeyring()
{
    if (!std::getenv("WINMORLO_KEYRING_SESSION"))
        return "needs a private Secret Service: run through tests/support/keyringsession.sh "
               "(dbus-run-session and gnome-keyring-daemon)";
    if (!keyring::available())
        return "no Secret Service answers on the session bus";
    return std::string();
}
