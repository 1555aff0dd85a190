// gworld.cpp - offscreen images, pixel maps and the current port.
#include <cstring>
#include <new>

#include "PortImpl.h"

struct OpaqueGDevice {
    int unused = 0;
};

namespace {

OpaqueGDevice gMainDevice;

OpaqueGrafPort* gCurrentPort = nullptr;
GDHandle gCurrentDevice = &gMainDevice;

// Fault injection for tests.
int gFailSkip = 0;
int gFailCount = 0;
OSErr gFailError = noErr;

bool injectedFailure(OSErr* err) {
    if (gFailCount == 0) return false;
    if (gFailSkip > 0) {
        --gFailSkip;
        return false;
    }
    if (gFailCount > 0) --gFailCount;
    *err = gFailError;
    return true;
}

}  // namespace

namespace platform {

OpaqueGrafPort* NewPortForPixels(const Rect& bounds, bool isOffscreen) {
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    auto* port = new (std::nothrow) OpaqueGrafPort;
    if (!port) return nullptr;
    const int32_t rowBytes = PaddedRowBytes(width);
    const size_t bytes = size_t(rowBytes) * size_t(height > 0 ? height : 0);
    port->storage.reset(new (std::nothrow) char[bytes ? bytes : 1]);
    if (!port->storage) {
        delete port;
        return nullptr;
    }
    std::memset(port->storage.get(), 0, bytes);
    port->pixMap.baseAddr = port->storage.get();
    port->pixMap.rowBytes = rowBytes;
    port->pixMap.bounds = bounds;
    port->pixMap.port = port;
    port->clipRect = bounds;
    port->isOffscreen = isOffscreen;
    return port;
}

void DisposePort(OpaqueGrafPort* port) {
    if (!port) return;
    if (gCurrentPort == port) gCurrentPort = nullptr;
    delete port;
}

OpaqueGrafPort* CurrentPort() { return gCurrentPort; }

}  // namespace platform

void PlatformTestFailNewGWorld(int skip, int count, OSErr error) {
    gFailSkip = skip;
    gFailCount = count;
    gFailError = error;
}

extern "C" {

QDErr NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect,
                CTabHandle, GDHandle, GWorldFlags) {
    if (!offscreenGWorld) return paramErr;
    *offscreenGWorld = nullptr;
    if (!boundsRect || (pixelDepth != 32 && pixelDepth != 0)) return paramErr;
    if (boundsRect->right <= boundsRect->left || boundsRect->bottom <= boundsRect->top)
        return paramErr;
    OSErr injected = noErr;
    if (injectedFailure(&injected)) return injected;
    OpaqueGrafPort* port = platform::NewPortForPixels(*boundsRect, true);
    if (!port) return memFullErr;
    *offscreenGWorld = port;
    return noErr;
}

void DisposeGWorld(GWorldPtr offscreenGWorld) { platform::DisposePort(offscreenGWorld); }

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) {
    return offscreenGWorld ? &offscreenGWorld->pixMap : nullptr;
}
PixMapHandle GetPortPixMap(CGrafPtr port) { return port ? &port->pixMap : nullptr; }
Ptr GetPixBaseAddr(PixMapHandle pm) { return pm ? pm->baseAddr : nullptr; }
int32_t GetPixRowBytes(PixMapHandle pm) { return pm ? pm->rowBytes : 0; }
int16_t GetPixDepth(PixMapHandle pm) { return pm ? pm->pixelSize : 0; }

Rect* GetPixBounds(PixMapHandle pm, Rect* bounds) {
    if (bounds) *bounds = pm ? pm->bounds : Rect{};
    return bounds;
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
    if (rect) *rect = port ? port->pixMap.bounds : Rect{};
    return rect;
}

GWorldFlags GetPixelsState(PixMapHandle pm) { return pm ? pm->state : 0; }

Boolean LockPixels(PixMapHandle pm) {
    if (!pm) return false;
    pm->state |= pixelsLocked;
    return true;
}

void UnlockPixels(PixMapHandle pm) {
    if (pm) pm->state &= ~GWorldFlags(pixelsLocked);
}

void SetPixelsState(PixMapHandle pm, GWorldFlags state) {
    if (pm) pm->state = state;
}

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) { return port ? &port->pixMap : nullptr; }

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
    if (port) *port = gCurrentPort;
    if (gdh) *gdh = gCurrentDevice;
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
    gCurrentPort = port;
    gCurrentDevice = gdh ? gdh : &gMainDevice;
}

void GetPort(GrafPtr* port) {
    if (port) *port = gCurrentPort;
}
void SetPort(GrafPtr port) { gCurrentPort = port; }
GDHandle GetGDevice(void) { return gCurrentDevice; }
GDHandle GetMainDevice(void) { return &gMainDevice; }

}  // extern "C"
