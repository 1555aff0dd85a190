// rgbaband.h - the effect on a band of rows of an RGBA frame, in place. The
// frame is always the whole frame: the band only says which of its rows
// this call does, so bands done on threads side by side give the bytes of
// the whole frame done at once.
#ifndef ZOR_MLT_RGBABAND_H
#define ZOR_MLT_RGBABAND_H

#include <cstdint>

#include "effect/pixeleffect.h"

struct RGBAFrame {
    uint8_t* pixels;  // rows width x 4 bytes apart: red, green, blue, alpha
    int width, height;
};

// Rows [bandTop, bandBottom) of theFrame: inside active (frame coordinates)
// recoloured with tables (BuildRGBATables), the rest left as it is; then,
// unless opacity is cNoBlend, the unprocessed pixels blended back with that
// weight by the host's blend law.
void RenderRGBABand(const RGBAFrame& theFrame, int bandTop, int bandBottom, const Rect& active,
                    const CMYTables& tables, int16_t opacity);

#endif
