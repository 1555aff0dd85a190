/*
 * HYHost.h - what a host needs besides HYPlugin.h, all of it in the platform
 * library (pkg-config zorvane-host; docs/hostkit.md):
 *
 *   1. loading a plug-in bundle, so that the plug-in finds its resources
 *   2. frame images: making them and reaching their pixels
 *   3. the memory blocks the NewPtrClear and DisposePtr callbacks hand out
 *
 * Plain C.
 */
#ifndef HYHOST_H
#define HYHOST_H

#include <stddef.h>

#include "HYPlugin.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- 1. loading a bundle ----------------------------------------------
   Opens the bundle folder (Contents/Info.plist), puts its resource file
   into the resource chain, checks and loads its executable and gives its
   entry "main". The plug-in's description texts, window layouts and
   manual come from those resources. (A host that opens the executable
   with dlopen alone gets them too: the plug-in then opens the bundle
   around it on its first call. This call checks the executable before it
   loads it, and says why it fails.) The bundle stays loaded for the life
   of the process. Nil on failure, with
   the reason in why (when why is not nil: whySize bytes at most,
   zero-terminated). */
HYPluginEntryProc HYLoadPluginBundle(const char* bundlePath, char* why, size_t whySize);

/* ---- 2. frame images ---------------------------------------------------
   32-bit offscreen images: bytes alpha, red, green, blue in memory order,
   rows padded beyond width x 4 (step rows by GetPixRowBytes). Pixel (h, v)
   is at GetPixBaseAddr + (v - bounds.top) x rowBytes + (h - bounds.left)
   x 4. Images are the platform's: the plug-in asks their pixel maps,
   bounds and pixels through these same calls. */
typedef OSErr QDErr;
typedef uint32_t GWorldFlags;
typedef struct OpaqueCTabHandle* CTabHandle;

/* depth 32 (or 0, meaning 32); cTable, aGDevice nil; flags 0. memFullErr
   (-108) when the pixels cannot be had, paramErr (-50) for bad bounds or
   depth. New pixels are zero. */
QDErr NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect,
                CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenGWorld);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
PixMapHandle GetPortPixMap(CGrafPtr port);
Ptr GetPixBaseAddr(PixMapHandle pm);
int32_t GetPixRowBytes(PixMapHandle pm);
Rect* GetPixBounds(PixMapHandle pm, Rect* bounds);
int16_t GetPixDepth(PixMapHandle pm);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
/* Pixels never move; locking is kept for the plug-in's sake and is a
   state a caller saves and puts back. */
GWorldFlags GetPixelsState(PixMapHandle pm);
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
void SetPixelsState(PixMapHandle pm, GWorldFlags state);

/* ---- 3. memory blocks --------------------------------------------------
   The blocks a host's NewPtrClear callback hands the plug-in must be
   these, so that the plug-in can ask their size. */
Ptr NewPtrClear(Size byteCount);
void DisposePtr(Ptr p);
/* The block's size, or 0 for nil or a pointer the platform did not hand
   out. */
Size GetPtrSize(Ptr p);

#ifdef __cplusplus
}
#endif

#endif /* HYHOST_H */
