// pixel_blend.cpp - the host's Blit.
//
// A fade frame of a render is blended the same size, so that path is a row
// loop the compiler's vectors run, sixteen bytes at a time, with the
// division by 255 done by shifts; a scaled blend maps its columns once per
// call and gathers each source row into a same-size row. Both give the
// bytes of the blend law exactly.
#include "pixel_blend.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Vectors of the compiler's (SSE2 or NEON, or plain words where there are
// none), loaded and stored with memcpy so that nothing needs aligning.
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

// (s x o + d x (255 - o)) / 255 rounded is (x + 127) / 255 with x at most
// 255 x 255, and for y = x + 127 below 65535, y / 255 rounded down is
// (y + 1 + (y >> 8)) >> 8: all of it fits 16 bits, so the vector loop
// below works on sixteen 16-bit lanes.
uint8_t blendByte(uint32_t s, uint32_t d, uint32_t o, uint32_t rest) {
    const uint32_t y = s * o + d * rest + 127;
    return uint8_t((y + 1 + (y >> 8)) >> 8);
}

void blendRow(const uint8_t* src, uint8_t* dst, size_t bytes, int opacity) {
    size_t i = 0;
    const U16x16 o = U16x16{} + uint16_t(opacity), rest = U16x16{} + uint16_t(255 - opacity);
    for (; i + 16 <= bytes; i += 16) {
        U8x16 s, d;
        std::memcpy(&s, src + i, 16);
        std::memcpy(&d, dst + i, 16);
        const U16x16 y = __builtin_convertvector(s, U16x16) * o +
                         __builtin_convertvector(d, U16x16) * rest + 127;
        d = __builtin_convertvector((y + 1 + (y >> 8)) >> 8, U8x16);
        std::memcpy(dst + i, &d, 16);
    }
    for (; i < bytes; ++i)
        dst[i] = blendByte(src[i], dst[i], uint32_t(opacity), uint32_t(255 - opacity));
}

// A row's blend, with the two ends of the law as a copy and as nothing.
void blendSpan(const uint8_t* src, uint8_t* dst, size_t bytes, int opacity) {
    if (opacity == 0) return;
    if (opacity == 255)
        std::memmove(dst, src, bytes);
    else
        blendRow(src, dst, bytes, opacity);
}

struct Images {
    const uint8_t* sBase;
    uint8_t* dBase;
    int32_t sRow, dRow;
    Rect sb, db;
    const uint8_t* source(int h, int v) const {
        return sBase + intptr_t(v - sb.top) * sRow + intptr_t(h - sb.left) * 4;
    }
    uint8_t* dest(int h, int v) const {
        return dBase + intptr_t(v - db.top) * dRow + intptr_t(h - db.left) * 4;
    }
};

// Destination rows [top, bottom) and columns [left, right), inside its
// bounds; sourceRow gives the source row of a destination row.
template <class SourceRow>
void blendSameSize(const Images& im, const Rect& srcRect, const Rect& dstRect, int top, int bottom,
                   int left, int right, int opacity, SourceRow sourceRow) {
    // Columns whose source column is inside the source.
    const int shift = srcRect.left - dstRect.left;
    left = std::max(left, im.sb.left - shift);
    right = std::min(right, im.sb.right - shift);
    if (right <= left) return;
    for (int v = top; v < bottom; ++v) {
        const int sv = sourceRow(v);
        if (sv < im.sb.top || sv >= im.sb.bottom) continue;
        blendSpan(im.source(left + shift, sv), im.dest(left, v), size_t(right - left) * 4, opacity);
    }
}

}  // namespace

void BlendBytes(const uint8_t* src, uint8_t* dst, size_t bytes, int opacity) {
    blendSpan(src, dst, bytes, std::clamp(opacity, 0, 255));
}

void BlendPixels(PixMapHandle source, PixMapHandle destination, const Rect& srcRect,
                 const Rect& dstRect, int opacity, int bandTop, int bandBottom) {
    Images im{reinterpret_cast<const uint8_t*>(GetPixBaseAddr(source)),
              reinterpret_cast<uint8_t*>(GetPixBaseAddr(destination)),
              GetPixRowBytes(source),
              GetPixRowBytes(destination),
              {},
              {}};
    GetPixBounds(source, &im.sb);
    GetPixBounds(destination, &im.db);
    const int sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    const int dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    opacity = std::clamp(opacity, 0, 255);
    const int top = std::max({int(dstRect.top), int(im.db.top), bandTop});
    const int bottom = std::min({int(dstRect.bottom), int(im.db.bottom), bandBottom});
    const int left = std::max<int>(dstRect.left, im.db.left),
              right = std::min<int>(dstRect.right, im.db.right);
    if (bottom <= top || right <= left) return;
    auto sourceRow = [&](int v) { return srcRect.top + int(int64_t(v - dstRect.top) * sh / dh); };

    if (sw == dw) {
        // Rows may still be scaled; columns map one to one.
        blendSameSize(im, srcRect, dstRect, top, bottom, left, right, opacity, sourceRow);
        return;
    }

    // Each destination column's source pixel, once for the call. The map
    // only grows, so the columns whose source lies inside the source image
    // are one run; a row gathers its source pixels there and is blended as
    // a same-size row.
    std::vector<uint32_t> column;
    int first = right;
    for (int h = left; h < right; ++h) {
        const int sx = srcRect.left + int(int64_t(h - dstRect.left) * sw / dw);
        if (sx < im.sb.left || sx >= im.sb.right) continue;
        if (first == right) first = h;
        column.push_back(uint32_t(sx - im.sb.left));
    }
    if (column.empty()) return;
    std::vector<uint32_t> gathered(column.size());
    int gatheredRow = INT32_MIN;
    for (int v = top; v < bottom; ++v) {
        const int sv = sourceRow(v);
        if (sv < im.sb.top || sv >= im.sb.bottom) continue;
        if (sv != gatheredRow) {  // an enlarged image repeats its rows
            const uint8_t* sRow = im.source(im.sb.left, sv);
            for (size_t x = 0; x < column.size(); ++x)
                std::memcpy(&gathered[x], sRow + size_t(column[x]) * 4, 4);
            gatheredRow = sv;
        }
        blendSpan(reinterpret_cast<const uint8_t*>(gathered.data()), im.dest(first, v),
                  column.size() * 4, opacity);
    }
}
