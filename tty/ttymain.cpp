/*
 * Puts the line-mode front end on standard input and output, tells it which of the two are
 * terminals, and answers with the exit status the engine returns.
 */
#include "tty/ttymain.h"

#include <iostream>
#include <unistd.h>

#include "engine/engine.h"
#include "tty/interrupt.h"
#include "tty/ttyfrontend.h"

int runtty()
{
    installinterrupt();
    restoreterminalonsignal(STDIN_FILENO);
    FdInBuf input(STDIN_FILENO);
    std::istream in(&input);
    TtyOptions options;
    options.interminal = ::isatty(STDIN_FILENO) != 0;
    options.outterminal = ::isatty(STDOUT_FILENO) != 0;
    options.infd = STDIN_FILENO;
    options.outfd = STDOUT_FILENO;
    TtyFrontEnd frontend(in, std::cout, options);
    return runengine();
}
