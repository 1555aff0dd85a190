// Process.h - ending the process.
#ifndef PLATFORM_PROCESS_H
#define PLATFORM_PROCESS_H

#include "platform/Types.h"

// The exit status of a process ended by ExitToShell: it stopped before its
// work was done, so scripts see a failure.
constexpr int kExitToShellStatus = 70;

extern "C" [[noreturn]] void ExitToShell(void);

#endif
