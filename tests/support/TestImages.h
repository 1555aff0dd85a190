// TestImages.h - small helpers for tests that make offscreen images and
// read their pixels.
#ifndef ZOR_TESTIMAGES_H
#define ZOR_TESTIMAGES_H

#include <cstring>

#include "platform/QuickDraw.h"

// A w x h image at the origin (nil when it cannot be made).
inline GWorldPtr NewTestImage(int16_t w, int16_t h) {
    const Rect bounds{0, 0, h, w};
    GWorldPtr gw = nullptr;
    NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0);
    return gw;
}

// The pixel at (h, v) as one native word, rows stepped by row bytes.
inline uint32_t PixelWordAt(GWorldPtr gw, int h, int v) {
    PixMapHandle pm = GetGWorldPixMap(gw);
    uint32_t px;
    std::memcpy(&px, GetPixBaseAddr(pm) + v * GetPixRowBytes(pm) + h * 4, 4);
    return px;
}

#endif
