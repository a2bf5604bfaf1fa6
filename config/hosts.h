#pragma once

#include "engine/frontend.h"
#include "engine/settings.h"

// The hosts dialog's fields as it opens: the settings in dialog order, ports
// in decimal, the two firewall fields empty (no setting stands behind them).
HostFields hostfields(const Settings& from);
// Ok in the hosts dialog: every field but the firewall ones is taken at once,
// at most 99 bytes each; ports are decimal, anything else gives 0.
void applyhostfields(const HostFields& fields, Settings& to);

// The hosts dialog over the live settings; Cancel changes nothing.
void edithosts();
// The configuration dialog with the hosts dialog behind its Hosts button; what
// the front ends' Config menu item and the start-up form's Config button open.
void configure();
