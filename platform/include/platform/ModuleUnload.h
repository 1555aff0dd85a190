// ModuleUnload.h - for a copy of the platform linked into a module that a
// host unloads (a filter module). The platform's process-wide tables live
// to the process's end, past every static destructor, since code at exit
// may still use them; a module that goes before the process must give them
// back, or every load and unload leaks them.
#ifndef PLATFORM_MODULEUNLOAD_H
#define PLATFORM_MODULEUNLOAD_H

// Frees the memory table, the resource chain, the file locks and the
// folder numbers. Nothing of the platform may be called afterwards: a
// module calls it from its own unload (an ELF destructor), once.
void ReleasePlatformTablesForUnload();

// The parts, one per table.
void ReleaseMemoryTableForUnload();
void ReleaseResourceChainForUnload();
void ReleaseFileLocksForUnload();
void ReleaseDirectoriesForUnload();

#endif
