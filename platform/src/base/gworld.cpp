// gworld.cpp - offscreen images, pixel maps and the current port.
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "PortImpl.h"
#include "platform/Sanitizers.h"
#include "platform/Testing.h"

struct OpaqueGDevice {
    int unused = 0;
};

namespace {

OpaqueGDevice gMainDevice;

OpaqueGrafPort* gCurrentPort = nullptr;
GDHandle gCurrentDevice = &gMainDevice;

OSErr makeOffscreen(const Rect& bounds, OpaqueGrafPort** port) {
    *port = platform::NewPortForPixels(bounds, true);
    return *port ? noErr : memFullErr;
}

// NewGWorld makes its images through this; the tests' fault injection
// (platform/Testing.h) stands in its place.
OSErr (*gMakeOffscreen)(const Rect&, OpaqueGrafPort**) = makeOffscreen;

int gFailSkip = 0;
int gFailCount = 0;
OSErr gFailError = noErr;

OSErr makeOrFail(const Rect& bounds, OpaqueGrafPort** port) {
    if (gFailSkip > 0) {
        --gFailSkip;
        return makeOffscreen(bounds, port);
    }
    if (gFailCount > 0 && --gFailCount == 0) gMakeOffscreen = makeOffscreen;
    return gFailError;
}

// The pixels of disposed offscreen images, kept for the next image of the
// same size: a render makes and disposes of the same few images every
// frame, and fresh memory of a frame's size costs its page faults each
// time. A kept block is zeroed again before anyone reaches the pixels of
// the image it is reused for (ExposePixels), and not at all when they are
// first overwritten whole, so an image reads as new whether it was made or
// reused, without zeroing pixels nobody reads. Small images are not kept,
// and the pool holds a few blocks at most. Images are made on more than one
// thread (a host decodes ahead), hence the lock. Under AddressSanitizer
// nothing is kept, so that a use after DisposeGWorld is still caught.
#define ZOR_KEEP_PIXELS (!ZOR_ADDRESS_SANITIZER)

class PixelPool {
public:
    static constexpr size_t kSmallest = 64u << 10;
    static constexpr size_t kMostBlocks = 4;
    static constexpr size_t kMostBytes = 128u << 20;

    PixelStorage take(size_t bytes) {
        if (!ZOR_KEEP_PIXELS || bytes < kSmallest) return nullptr;
        std::lock_guard guard(lock_);
        for (size_t i = 0; i < blocks_.size(); ++i)
            if (blocks_[i].bytes == bytes) {
                PixelStorage found = std::move(blocks_[i].pixels);
                held_ -= bytes;
                blocks_.erase(blocks_.begin() + ptrdiff_t(i));
                return found;
            }
        return nullptr;
    }

    // Keeps the block, or lets it go when it is small or the pool is full
    // (the oldest block makes room for a newer one).
    void give(PixelStorage pixels, size_t bytes) {
        if (!ZOR_KEEP_PIXELS || bytes < kSmallest || bytes > kMostBytes) return;
        std::lock_guard guard(lock_);
        while (!blocks_.empty() && (blocks_.size() >= kMostBlocks || held_ + bytes > kMostBytes)) {
            held_ -= blocks_.front().bytes;
            blocks_.erase(blocks_.begin());
        }
        blocks_.push_back({std::move(pixels), bytes});
        held_ += bytes;
    }

    void clear() {
        std::vector<Block> blocks;
        {
            std::lock_guard guard(lock_);
            blocks.swap(blocks_);
            held_ = 0;
        }
    }  // freed here, outside the lock

private:
    struct Block {
        PixelStorage pixels;
        size_t bytes;
    };
    std::mutex lock_;
    std::vector<Block> blocks_;
    size_t held_ = 0;
};

PixelPool& pixelPool() {
    static PixelPool* pool = new PixelPool;  // outlives every image, at exit too
    return *pool;
}

// Every live port by a number no other port of the process ever gets, so
// a host can tell an image it handed out from a new one at the same address.
struct LivePorts {
    std::mutex mutex;
    std::unordered_map<const OpaqueGrafPort*, uint64_t> serials;
    uint64_t next = 1;
};

LivePorts& livePorts() {
    static LivePorts* live = new LivePorts;  // outlives every image, at exit too
    return *live;
}

size_t storageBytes(const PixMap& pm) {
    const int height = pm.bounds.bottom - pm.bounds.top;
    return size_t(pm.rowBytes) * size_t(height > 0 ? height : 0);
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
    if (isOffscreen) port->storage = pixelPool().take(bytes);
    port->zeroPending = bool(port->storage);
    if (!port->storage) {
        port->storage.reset(static_cast<char*>(std::calloc(bytes ? bytes : 1, 1)));
        if (!port->storage) {
            delete port;
            return nullptr;
        }
    }
    port->pixMap.baseAddr = port->storage.get();
    port->pixMap.rowBytes = rowBytes;
    port->pixMap.bounds = bounds;
    port->pixMap.port = port;
    port->clipRect = bounds;
    port->isOffscreen = isOffscreen;
    LivePorts& live = livePorts();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.serials[port] = live.next++;
    return port;
}

void DisposePort(OpaqueGrafPort* port) {
    if (!port) return;
    {
        LivePorts& live = livePorts();
        const std::lock_guard<std::mutex> lock(live.mutex);
        live.serials.erase(port);
    }
    if (gCurrentPort == port) gCurrentPort = nullptr;
    if (port->isOffscreen && port->storage && port->pixMap.baseAddr == port->storage.get())
        pixelPool().give(std::move(port->storage), storageBytes(port->pixMap));
    delete port;
}

OpaqueGrafPort* CurrentPort() { return gCurrentPort; }

void ZeroPendingPixels(OpaqueGrafPort* port) {
    std::memset(port->pixMap.baseAddr, 0, storageBytes(port->pixMap));
    port->zeroPending = false;
}

}  // namespace platform

void PlatformFreeKeptPixels() { pixelPool().clear(); }

void PlatformTestFailNewGWorld(int skip, int count, OSErr error) {
    gFailSkip = skip;
    gFailCount = count;
    gFailError = error;
    gMakeOffscreen = count == 0 ? makeOffscreen : makeOrFail;
}

extern "C" {

QDErr NewGWorld(GWorldPtr* offscreenGWorld, int16_t pixelDepth, const Rect* boundsRect, CTabHandle,
                GDHandle, GWorldFlags) {
    if (!offscreenGWorld) return paramErr;
    *offscreenGWorld = nullptr;
    if (!boundsRect || (pixelDepth != 32 && pixelDepth != 0)) return paramErr;
    if (boundsRect->right <= boundsRect->left || boundsRect->bottom <= boundsRect->top)
        return paramErr;
    OpaqueGrafPort* port = nullptr;
    if (const OSErr e = gMakeOffscreen(*boundsRect, &port); e != noErr) return e;
    *offscreenGWorld = port;
    return noErr;
}

void DisposeGWorld(GWorldPtr offscreenGWorld) { platform::DisposePort(offscreenGWorld); }

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) {
    return offscreenGWorld ? &offscreenGWorld->pixMap : nullptr;
}
PixMapHandle GetPortPixMap(CGrafPtr port) { return port ? &port->pixMap : nullptr; }
Ptr GetPixBaseAddr(PixMapHandle pm) {
    if (!pm) return nullptr;
    platform::ExposePixels(pm->port);
    // Whoever takes the address may write anywhere in it.
    if (pm->port && !pm->port->isOffscreen) pm->port->drawn.Add(pm->bounds);
    return pm->baseAddr;
}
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
    platform::ExposePixels(port);  // drawing may follow
    gCurrentPort = port;
    gCurrentDevice = gdh ? gdh : &gMainDevice;
}

void GetPort(GrafPtr* port) {
    if (port) *port = gCurrentPort;
}
void SetPort(GrafPtr port) {
    platform::ExposePixels(port);
    gCurrentPort = port;
}
GDHandle GetGDevice(void) { return gCurrentDevice; }
GDHandle GetMainDevice(void) { return &gMainDevice; }

}  // extern "C"

uint64_t PlatformImageSerial(GWorldPtr image) {
    LivePorts& live = livePorts();
    const std::lock_guard<std::mutex> lock(live.mutex);
    const auto it = live.serials.find(image);
    return it == live.serials.end() || !image->isOffscreen ? 0 : it->second;
}
