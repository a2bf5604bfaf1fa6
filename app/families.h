#pragma once

// Plugs every family of the program into the engine: the online help and the
// opening of addresses, then Gopher, FTP, mail, news and Bellvar, each with
// its factory rows and commands.
void plugfamilies();
