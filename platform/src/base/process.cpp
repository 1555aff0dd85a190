// process.cpp - ending the process.
#include <cstdio>
#include <cstdlib>

#include "platform/Process.h"

extern "C" void ExitToShell(void) {
    std::fflush(nullptr);
    // _Exit: no static destructors or atexit handlers of a host that is in
    // the middle of a call; what was written is flushed above.
    std::_Exit(kExitToShellStatus);
}
