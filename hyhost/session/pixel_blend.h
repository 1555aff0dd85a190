// pixel_blend.h - the host's Blit: source over destination with an opacity.
#ifndef HYHOST_PIXEL_BLEND_H
#define HYHOST_PIXEL_BLEND_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/QuickDraw.h"

// Source over destination: each byte becomes (s x opacity + d x (255 -
// opacity)) / 255, rounded; srcRect scaled to dstRect, nearest pixel (the
// source column of a destination column h is srcRect.left + (h -
// dstRect.left) x source width / destination width, rounded down; rows the
// same). Only destination pixels inside its bounds whose source pixel lies
// inside the source's bounds change. bandTop and bandBottom narrow that to
// the destination rows [bandTop, bandBottom), so that bands of one blend
// can run side by side and give the bytes of the whole.
void BlendPixels(PixMapHandle source, PixMapHandle destination, const Rect& srcRect,
                 const Rect& dstRect, int opacity, int bandTop = INT_MIN, int bandBottom = INT_MAX);

#endif
