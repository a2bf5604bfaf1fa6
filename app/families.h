#pragma once

// Plugs every family of the program into the engine: the online help and the
// opening of addresses, the Gopher family, and the families still to come,
// whose rows and commands say that they are not part of this version yet.
void plugfamilies();
