#pragma once

// Makes the icon resource available; the icons live in this static library,
// whose resource table the linker would otherwise leave out. Safe to repeat.
void loadicons();
