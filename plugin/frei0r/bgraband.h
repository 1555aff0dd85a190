// bgraband.h - the effect on a band of rows of a BGRA frame, read and
// written where the host keeps it. The frames are always the whole frames:
// the band only says which of their rows this call does, so bands done on
// threads side by side give the bytes of the whole frame done at once.
#ifndef ZOR_FREI0R_BGRABAND_H
#define ZOR_FREI0R_BGRABAND_H

#include <cstdint>
#include <vector>

#include "effect/pixeleffect.h"

// A frei0r host's frame pair: rows width x 4 bytes apart, bytes blue, green,
// red, alpha; in and out may be the same pixels.
struct BGRAFrames {
    const uint8_t* in;
    uint8_t* out;
    int width, height;
};

// The tables for a BGRA frame with the three factors in percent, in the
// order BGRA bytes sit (see bgraband.cpp).
void BuildBGRATables(int16_t cyan, int16_t magenta, int16_t yellow, CMYTables& outTables);

// Rows [bandTop, bandBottom) of theFrames: inside active (frame
// coordinates) recoloured with tables, the rest copied; then, unless
// opacity is cNoBlend, the unprocessed pixels of the rectangle blended back
// with that weight by the host's blend law (outside it the blend would give
// each byte back). scratch holds a row of the rectangle when the frame is
// done in place.
void RenderBGRABand(const BGRAFrames& theFrames, int bandTop, int bandBottom, const Rect& active,
                    const CMYTables& tables, int16_t opacity, std::vector<uint8_t>& scratch);

#endif
