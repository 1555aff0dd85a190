// pixel_blend.cpp - the host's Blit.
//
// Every row is blended by the effect core's blend law (BlendBytes), so a
// fade blends alike in the host and in the filter modules; a scaled blend
// maps its columns once per call and gathers each source row into a
// same-size row first.
#include "pixel_blend.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/blendlaw.h"

namespace {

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
        BlendBytes(im.source(left + shift, sv), im.dest(left, v), size_t(right - left) * 4,
                   opacity);
    }
}

}  // namespace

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
        BlendBytes(reinterpret_cast<const uint8_t*>(gathered.data()), im.dest(first, v),
                   column.size() * 4, opacity);
    }
}
