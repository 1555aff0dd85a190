// ToolkitTypes.h - the window toolkit's object references, for code that
// keeps them without using the toolkit (the toolkit's API is in Toolkit.h).
#ifndef PLATFORM_TOOLKITTYPES_H
#define PLATFORM_TOOLKITTYPES_H

#include "platform/Types.h"

typedef struct OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef ControlHandle;

#endif
