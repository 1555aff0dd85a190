// copybits.cpp - copying pixels between pixel maps, scaling when the
// rectangles differ in size.
#include <algorithm>
#include <cstring>

#include "PortImpl.h"

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void copySameSize(const PixMap& src, const PixMap& dst, const Rect& srcRect,
                  const Rect& dstRect, const Rect& dstVisible) {
    const int dh = srcRect.left - dstRect.left;
    const int dv = srcRect.top - dstRect.top;
    // What of the visible destination has a source pixel.
    Rect srcInDst = src.bounds;
    srcInDst.left = int16_t(srcInDst.left - dh);
    srcInDst.right = int16_t(srcInDst.right - dh);
    srcInDst.top = int16_t(srcInDst.top - dv);
    srcInDst.bottom = int16_t(srcInDst.bottom - dv);
    const Rect r = intersect(dstVisible, srcInDst);
    const size_t rowLen = size_t(r.right - r.left) * 4;
    if (rowLen == 0) return;
    for (int v = r.top; v < r.bottom; ++v)
        std::memmove(platform::PixelAddress(dst, r.left, v),
                     platform::PixelAddress(src, r.left + dh, v + dv), rowLen);
}

// Nearest source pixel for every destination pixel.
void copyScaled(const PixMap& src, const PixMap& dst, const Rect& srcRect, const Rect& dstRect,
                const Rect& dstVisible) {
    const int64_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    const int64_t dw = dstRect.right - dstRect.left, dhgt = dstRect.bottom - dstRect.top;
    for (int v = dstVisible.top; v < dstVisible.bottom; ++v) {
        const int sv = int(srcRect.top + ((v - dstRect.top) * sh + sh / 2) / dhgt);
        if (sv < src.bounds.top || sv >= src.bounds.bottom) continue;
        auto* out = reinterpret_cast<uint32_t*>(platform::PixelAddress(dst, dstVisible.left, v));
        for (int h = dstVisible.left; h < dstVisible.right; ++h, ++out) {
            const int sh2 = int(srcRect.left + ((h - dstRect.left) * sw + sw / 2) / dw);
            if (sh2 < src.bounds.left || sh2 >= src.bounds.right) continue;
            std::memcpy(out, platform::PixelAddress(src, sh2, sv), 4);
        }
    }
}

}  // namespace

extern "C" void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
                         const Rect* dstRect, int16_t /*mode*/, RgnHandle /*maskRgn*/) {
    if (!srcBits || !dstBits || !srcRect || !dstRect) return;
    if (!srcBits->baseAddr || !dstBits->baseAddr) return;
    const int sw = srcRect->right - srcRect->left, sh = srcRect->bottom - srcRect->top;
    const int dw = dstRect->right - dstRect->left, dh = dstRect->bottom - dstRect->top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;

    Rect visible = intersect(*dstRect, dstBits->bounds);
    OpaqueGrafPort* current = platform::CurrentPort();
    if (current && &current->pixMap == dstBits) visible = intersect(visible, current->clipRect);
    if (visible.right <= visible.left || visible.bottom <= visible.top) return;

    if (sw == dw && sh == dh)
        copySameSize(*srcBits, *dstBits, *srcRect, *dstRect, visible);
    else
        copyScaled(*srcBits, *dstBits, *srcRect, *dstRect, visible);
}
