#pragma once

#include "engine/family.h"

// Mail folders on a server: imap:// and imaps:// items open a server's
// folder list or one folder.
const Family& imapfamily();
