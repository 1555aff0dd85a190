// PortImpl.h - what a port and a pixel map are inside the platform.
// Shared by the offscreen images, the drawing layer and the toolkit, which
// makes the ports of its windows with NewPortForPixels.
#ifndef PLATFORM_PORTIMPL_H
#define PLATFORM_PORTIMPL_H

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "DrawnArea.h"
#include "platform/QuickDraw.h"

struct PixMap {
    // Code outside gworld.cpp that reads or writes the pixels of a port it
    // was handed goes through platform::ExposePixels first (see below).
    char* baseAddr = nullptr;
    int32_t rowBytes = 0;
    Rect bounds{};
    GWorldFlags state = 0;
    int16_t pixelSize = 32;
    struct OpaqueGrafPort* port = nullptr;  // the port this map belongs to
};

// A port's own pixels, from calloc: fresh memory comes zeroed from the
// system, so a new frame-sized image costs no pass to clear it.
struct FreePixels {
    void operator()(char* pixels) const { std::free(pixels); }
};
using PixelStorage = std::unique_ptr<char[], FreePixels>;

struct OpaqueGrafPort {
    PixMap pixMap;
    PixelStorage storage;  // the pixels, when the port owns them
    bool isOffscreen = true;
    // A reused block of pixels is zeroed when someone first reaches the
    // pixels, or not at all when they are first overwritten whole.
    bool zeroPending = false;

    // drawing state
    RGBColor foreColor{0, 0, 0};
    RGBColor backColor{65535, 65535, 65535};
    int16_t penMode = patCopy;
    Point penSize{1, 1};
    Point penLoc{0, 0};
    Rect clipRect{};  // starts as the port bounds
    int16_t textSize = 12;
    int16_t textFace = 0;

    void* ownerWindow = nullptr;  // the toolkit's window, for window ports
    platform::DrawnArea drawn;    // window ports: changed since the screen showed them
};

namespace platform {

// A port over pixels of its own: width x height at bounds, row bytes padded.
// nil when out of memory.
OpaqueGrafPort* NewPortForPixels(const Rect& bounds, bool isOffscreen);
void DisposePort(OpaqueGrafPort* port);

// Address of pixel (h, v) of a pixel map; no bounds check.
inline uint8_t* PixelAddress(const PixMap& pm, int h, int v) {
    return reinterpret_cast<uint8_t*>(pm.baseAddr) + (v - pm.bounds.top) * intptr_t(pm.rowBytes) +
           (h - pm.bounds.left) * 4;
}

// Row bytes for a width: padded beyond width x 4 so that loops that step by
// width x 4 show up.
inline int32_t PaddedRowBytes(int width) { return ((width * 4 + 31) & ~31) + 32; }

OpaqueGrafPort* CurrentPort();

// Every way to the pixels of an image passes here first (handing out the
// base address, making the port current, CopyBits, contexts and files over
// a port): an image made on reused pixels gets its zeros now.
void ZeroPendingPixels(OpaqueGrafPort* port);
inline void ExposePixels(OpaqueGrafPort* port) {
    if (port && port->zeroPending) ZeroPendingPixels(port);
}
// The pixels are about to be overwritten whole: their zeros are not needed.
inline void PixelsOverwritten(OpaqueGrafPort* port) {
    if (port) port->zeroPending = false;
}

}  // namespace platform

#endif
