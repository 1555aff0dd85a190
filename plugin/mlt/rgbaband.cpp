// rgbaband.cpp - one band of the frame.
#include "rgbaband.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "effect/blendlaw.h"
#include "effect/fadeblend.h"

void RenderRGBABand(const RGBAFrame& theFrame, int bandTop, int bandBottom, const Rect& active,
                    const CMYTables& tables, int16_t opacity) {
    // The part of the effect rectangle in this band; outside it every pixel
    // stays as it is, and a blend of a pixel with itself gives it back.
    const int left = std::clamp<int>(active.left, 0, theFrame.width);
    const int right = std::clamp<int>(active.right, left, theFrame.width);
    const int top = std::clamp<int>(active.top, bandTop, bandBottom);
    const int bottom = std::clamp<int>(active.bottom, top, bandBottom);
    // Weight 255 is the unprocessed frame itself.
    if (left == right || top == bottom || opacity == 255) return;

    const size_t rowBytes = size_t(theFrame.width) * 4;
    const size_t spanBytes = size_t(right - left) * 4;
    uint8_t* const first = theFrame.pixels + size_t(top) * rowBytes;
    const bool blend = opacity != cNoBlend && opacity != 0;

    std::vector<uint8_t> unprocessed;
    if (blend) {
        unprocessed.resize(spanBytes * size_t(bottom - top));
        for (int row = top; row < bottom; ++row)
            std::memcpy(&unprocessed[spanBytes * size_t(row - top)],
                        first + rowBytes * size_t(row - top) + size_t(left) * 4, spanBytes);
    }

    const Rect inBand{0, int16_t(left), int16_t(bottom - top), int16_t(right)};
    PixelCMYRows(first, int32_t(rowBytes), first, int32_t(rowBytes), bottom - top, theFrame.width,
                 inBand, tables, false, kPixelOrderBGRA);

    if (blend)
        for (int row = top; row < bottom; ++row)
            BlendBytes(&unprocessed[spanBytes * size_t(row - top)],
                       first + rowBytes * size_t(row - top) + size_t(left) * 4, spanBytes, opacity);
}
