// The entry point of the window module: the program loads this module only
// when it opens a window, so a terminal run loads no Qt library at all. The
// engine the window drives is the program's own, bound from the executable.

#include "winui/qtmain.h"

extern "C" __attribute__((visibility("default"))) int winmorlo_runwindow(int argc, char** argv,
                                                                        const String* address)
{
    return runqt(argc, argv, *address);
}
