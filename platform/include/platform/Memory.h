// Memory.h - the platform's memory blocks (Ptr) and relocatable blocks
// (Handle). Every block knows its size; blocks that were not made here are
// recognised and refused rather than trusted.
#ifndef PLATFORM_MEMORY_H
#define PLATFORM_MEMORY_H

#include "platform/Types.h"

extern "C" {

Ptr NewPtr(Size byteCount);
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
// The block's size in bytes, or 0 with MemError() nilHandleErr/paramErr for
// nil or a pointer this platform did not hand out.
Size GetPtrSize(Ptr p);

Handle NewHandle(Size byteCount);
Handle NewHandleClear(Size byteCount);
void DisposeHandle(Handle h);
Size GetHandleSize(Handle h);
void SetHandleSize(Handle h, Size newSize);  // keeps the leading bytes
void HLock(Handle h);
void HUnlock(Handle h);

// Result of the last memory call on this thread.
OSErr MemError(void);

void BlockMoveData(const void* src, void* dst, Size count);

}  // extern "C"

// Number of live Ptr blocks (for hosts that check a plug-in's contract).
int64_t PlatformLivePtrCount();

#endif
