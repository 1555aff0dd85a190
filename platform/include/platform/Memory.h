// Memory.h - the platform's memory blocks (Ptr) and relocatable blocks
// (Handle). Every block knows its size; blocks that were not made here are
// recognised and refused rather than trusted.
#ifndef PLATFORM_MEMORY_H
#define PLATFORM_MEMORY_H

// NewPtrClear, DisposePtr and GetPtrSize are the host kit's (HYHost.h);
// GetPtrSize sets MemError() nilHandleErr or paramErr when it gives 0.
#include "HYHost.h"
#include "platform/Types.h"

extern "C" {

Ptr NewPtr(Size byteCount);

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
