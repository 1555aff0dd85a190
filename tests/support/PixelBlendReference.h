// PixelBlendReference.h - the host's blend law written out pixel by pixel,
// for tests and benchmarks to hold the host's Blit against.
#ifndef ZOR_PIXELBLENDREFERENCE_H
#define ZOR_PIXELBLENDREFERENCE_H

#include "platform/QuickDraw.h"

// Each destination pixel in dstRect and its bounds takes the source pixel
// srcRect.left + (h - dstRect.left) x sw / dw (rows the same), when that is
// inside the source's bounds, and each byte becomes (s x opacity + d x (255 -
// opacity)) / 255 rounded, opacity held to 0..255.
void BlendPixelsReference(PixMapHandle source, PixMapHandle destination, const Rect& srcRect,
                          const Rect& dstRect, int opacity);

#endif
