#pragma once

#include "engine/family.h"

// The Bellvar family: the topic menus of type "C" items.
const Family& bellvarfamily();
