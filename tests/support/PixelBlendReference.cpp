// PixelBlendReference.cpp - the blend law, pixel by pixel and byte by byte.
#include "PixelBlendReference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Scales a source rectangle onto a destination rectangle by picking one source pixel for each
// destination pixel, then mixes the two by opacity. The rectangles set the scale, while the
// pixmaps' bounds only limit which pixels are read or written. Destination pixels that map outside
// the source keep their value.
void BlendPixelsReference(PixMapHandle source, PixMapHandle destination, const Rect& srcRect,
                          const Rect& dstRect, int opacity) {
    Rect sb, db;
    GetPixBounds(source, &sb);
    GetPixBounds(destination, &db);
    const int sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    const int dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    // Empty or inverted rectangles draw nothing, which also keeps dw and dh from being zero in the
    // divisions below.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    opacity = std::clamp(opacity, 0, 255);
    auto* sBase = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(source));
    auto* dBase = reinterpret_cast<uint8_t*>(GetPixBaseAddr(destination));
    const int32_t sRow = GetPixRowBytes(source), dRow = GetPixRowBytes(destination);
    const int top = std::max<int>(dstRect.top, db.top),
              bottom = std::min<int>(dstRect.bottom, db.bottom);
    const int left = std::max<int>(dstRect.left, db.left),
              right = std::min<int>(dstRect.right, db.right);
    for (int v = top; v < bottom; ++v) {
        // Measured from dstRect.top, not the clipped top, so clipping doesn't shift the picture.
        // Two source rows over four destination rows give 0, 0, 1, 1.
        const int sv = srcRect.top + int(int64_t(v - dstRect.top) * sh / dh);
        if (sv < sb.top || sv >= sb.bottom) continue;
        const uint8_t* sRowPtr = sBase + intptr_t(sv - sb.top) * sRow;
        uint8_t* d = dBase + intptr_t(v - db.top) * dRow + intptr_t(left - db.left) * 4;
        for (int h = left; h < right; ++h, d += 4) {
            const int sh2 = srcRect.left + int(int64_t(h - dstRect.left) * sw / dw);
            if (sh2 < sb.left || sh2 >= sb.right) continue;
            const uint8_t* p = sRowPtr + intptr_t(sh2 - sb.left) * 4;
            // All four bytes are mixed alike, the first included: 200 over 100 at opacity 128 is
            // 38300 / 255, rounded to 150.
            for (int i = 0; i < 4; ++i)
                d[i] = uint8_t(std::lround((p[i] * opacity + d[i] * (255 - opacity)) / 255.0));
        }
    }
}
