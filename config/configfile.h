#pragma once

#include <string>

// Reads "winmorlo.cnf" from the working directory into the settings, once at
// start-up. Its values count only when the marker file "tmp.zor" exists too;
// without any configuration file the settings get the campus defaults.
void readconfiguration();

// Reads the fourteen values after the marker "BEGIN_HOSTS" in the bytes of a
// configuration file into the settings. False when there is no marker; values
// missing at the end leave their settings alone.
bool readhosts(const std::string& file);
