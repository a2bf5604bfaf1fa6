#pragma once

#include "engine/family.h"

// The mail family: mail folders and the inbox ("mail:" menu lines, "send:"
// items among them), the mail command, and the composer every document
// forwards through.
const Family& mailfamily();
