// gworldutils.cpp - offscreen image helpers.
#include "gworldutils.h"

// Wraps the QuickDraw calls that create, lock and measure offscreen images.
Rect GetPortRect(CGrafPtr thePort) {
    Rect r;
    GetPortBounds(thePort, &r);
    return r;
}

void LockGWorld(GWorldPtr theGW) {
    if (theGW) LockPixels(GetGWorldPixMap(theGW));
}

GWorldPtr AllocateRectGWorld(const Rect& theRect) {
    Rect bounds = theRect;
    // Bounds with left 10 and right 110 become 0 and 100; the size stays the same.
    OffsetRect(&bounds, int16_t(-bounds.left), int16_t(-bounds.top));
    GWorldPtr theGW = nullptr;
    if (NewGWorld(&theGW, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
    LockGWorld(theGW);
    return theGW;
}

void GetPixInfoFromGWorld(GWorldPtr theGW, Ptr& pixBaseAddress, int32_t& pixRowBytes,
                          Rect& theFrame, GWorldFlags& pixFlags) {
    PixMapHandle pm = GetGWorldPixMap(theGW);
    // Read before locking, or the caller would later restore the locked state instead of the
    // earlier one.
    pixFlags = GetPixelsState(pm);
    LockPixels(pm);
    pixBaseAddress = GetPixBaseAddr(pm);
    pixRowBytes = GetPixRowBytes(pm);
    theFrame = GetPortRect(theGW);
}
