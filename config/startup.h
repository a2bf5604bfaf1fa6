#pragma once

// Reads the configuration and runs the start-up form until the user logs in,
// goes on in public or quits.
void runstartup();
