// gworldutils.h - the effect's own operations around offscreen images.
#ifndef ZOR_GWORLDUTILS_H
#define ZOR_GWORLDUTILS_H

#include "platform/QuickDraw.h"

Rect GetPortRect(CGrafPtr thePort);
// Locks the pixels for the image's life; nil does nothing.
void LockGWorld(GWorldPtr theGW);
// A locked 32-bit image of theRect moved to the origin; nil on failure.
GWorldPtr AllocateRectGWorld(const Rect& theRect);
// Reads the pixel state into pixFlags, then locks and reads the pixel map;
// the caller restores pixFlags with SetPixelsState.
void GetPixInfoFromGWorld(GWorldPtr theGW, Ptr& pixBaseAddress, int32_t& pixRowBytes,
                          Rect& theFrame, GWorldFlags& pixFlags);

// Saves the current port and device and puts them back when it goes.
class SavedPort {
public:
    SavedPort() { GetGWorld(&fPort, &fDevice); }
    ~SavedPort() { SetGWorld(fPort, fDevice); }
    SavedPort(const SavedPort&) = delete;
    SavedPort& operator=(const SavedPort&) = delete;

private:
    CGrafPtr fPort = nullptr;
    GDHandle fDevice = nullptr;
};

#endif
