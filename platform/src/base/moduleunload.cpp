// moduleunload.cpp - a module's copy of the platform gives its tables back.
#include "platform/ModuleUnload.h"

void ReleasePlatformTablesForUnload() {
    ReleaseFileLocksForUnload();
    ReleaseResourceChainForUnload();
    ReleaseDirectoriesForUnload();
    ReleaseMemoryTableForUnload();  // last: the others' blocks are in it
}
