// commonprocs.h - the support library: the failure convention and its
// alerts, with the short strings and the geometry and colour helpers that
// the windows' code takes from here too. Code that must stay free of
// windows (the effect core, the settings reader) includes shortstrings.h
// or geometry.h alone.
#ifndef ZOR_COMMONPROCS_H
#define ZOR_COMMONPROCS_H

#include "platform/CoreFoundation.h"
#include "platform/Types.h"
#include "support/geometry.h"
#include "support/shortstrings.h"

CFStringRef MakeCFString(ConstStr255Param theString);
int16_t StandardWarning(ConstStr255Param headline, ConstStr255Param description,
                        ConstStr255Param okText, ConstStr255Param cancelText);
void StandardStop(ConstStr255Param headline, ConstStr255Param description);
[[noreturn]] void Terminate(ConstStr255Param headline, ConstStr255Param description);
// A nil thePtr ends the process with "Assertion Failure".
void Assert(const void* thePtr, ConstStr255Param failLocation);
void Assert(const void* thePtr, const char* failLocation);
void Notify(ConstStr255Param theMessage);

#endif
