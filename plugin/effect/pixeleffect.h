// pixeleffect.h - the CMY pixel effect: inside the effect rectangle each
// pixel's cyan, magenta and yellow are scaled by three factors; the rest of
// the frame is copied.
#ifndef ZOR_PIXELEFFECT_H
#define ZOR_PIXELEFFECT_H

#include <cstddef>

#include "PluginDefines.h"
#include "platform/QuickDraw.h"

// Per channel the effect depends only on the byte and the factor, so one
// table per channel serves a whole frame. The word tables' entries are
// already shifted to the channel's place in a pixel word as it sits in
// memory (the portable row loop); the byte tables (red, green, blue) are the
// same values as the vector units look them up.
struct CMYTables {
    uint32_t red[256];
    uint32_t green[256];
    uint32_t blue[256];
    alignas(64) uint8_t bytes[3][256];
};

// The row loops the effect can run: the portable one, and one per kind of
// vector unit. The fastest one the processor has (AVX-512 VBMI, else AVX2,
// else portable) is chosen at the first call, unless ZOR_EFFECT_PATH names
// another it has (portable, sse41, avx2, avx512vbmi). Every path gives the
// same bytes.
enum EffectPath : int {
    kEffectPathPortable,
    kEffectPathSSE41,
    kEffectPathAVX2,
    kEffectPathAVX512VBMI,
    kEffectPathCount
};
const char* EffectPathName(EffectPath thePath);
// Whether this build and this processor can run the path.
Boolean EffectPathSupported(EffectPath thePath);
EffectPath CurrentEffectPath();
// Runs the effect on thePath from now on (the benchmarks and the tests
// compare the paths; ZOR_EFFECT_PATH does the same from outside); false (and
// nothing changes) when the processor cannot run it.
Boolean UseEffectPath(EffectPath thePath);
// Images of at least this many bytes (unless set, the last-level cache's
// size, at least 4 MiB) are recoloured with streaming stores, past the
// caches, on every vector path; the parts copied are streamed from 4 MiB.
// Tests set 0 to stream every image. Returns the size before.
size_t SetEffectStreamBytes(size_t bytes);

// The rule for one channel byte with a factor: b -> C = 65535 - 256 b ->
// C' = min(65535, trunc(C * factor)) (a negative product counts as above)
// -> (65535 - C') >> 8. Goes through RGB2CMY and CMY2RGB.
void RecolourChannelBytes(const uint8_t inBytes[3], const double factors[3], uint8_t outBytes[3]);
// The tables for the cyan, magenta and yellow factors in percent.
void BuildCMYTables(int16_t cyan, int16_t magenta, int16_t yellow, CMYTables& outTables);

// source into dest (nil: in place), recoloured inside activeRect with the
// factors in percent, the rest copied when copyRest.
void PixelCMY(GWorldPtr source, GWorldPtr dest, Rect activeRect, int16_t cyan, int16_t magenta,
              int16_t yellow, Boolean copyRest);

// How a pixel's bytes sit in memory: the plug-in's own order (alpha, red,
// green, blue), or the reverse (blue, green, red, alpha), in which frei0r
// hosts hand their frames over.
enum PixelOrder : int {
    kPixelOrderARGB,
    kPixelOrderBGRA
};
// The pixel loop on pixels in memory, for PixelCMY and for callers without
// offscreen images: rows of cols pixels, each image's rows rowBytes apart;
// inside activeRect (in the same coordinates) recoloured with the tables,
// outside copied when copyRest. src and dst may be the same pixels. Touches
// nothing but the two images, so threads may run it on images of their own.
void PixelCMYRows(const uint8_t* src, int32_t srcRowBytes, uint8_t* dst, int32_t dstRowBytes,
                  int rows, int cols, const Rect& activeRect, const CMYTables& tables,
                  Boolean copyRest, PixelOrder order = kPixelOrderARGB);
// The effect with theConfig's factors inside activeRect, the rest copied;
// dest is the current port while it runs.
void ThePixelEffect(GWorldPtr source, GWorldPtr dest, Rect activeRect, pluginDataPtr theConfig);

#endif
