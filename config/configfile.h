#pragma once

// Reads "winmorlo.cnf" from the working directory into the settings, once at
// start-up. Its values count only when the marker file "tmp.zor" exists too;
// without any configuration file the settings get the campus defaults.
void readconfiguration();
