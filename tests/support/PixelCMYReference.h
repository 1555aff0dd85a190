// PixelCMYReference.h - the CMY pixel effect written out literally, pixel by
// pixel, as the yardstick for the fast one (tests and benchmarks).
#ifndef ZOR_PIXELCMYREFERENCE_H
#define ZOR_PIXELCMYREFERENCE_H

#include "platform/QuickDraw.h"

void PixelCMYReference(GWorldPtr source, GWorldPtr dest, Rect activeRect, int16_t cyan,
                       int16_t magenta, int16_t yellow, Boolean copyRest);

#endif
