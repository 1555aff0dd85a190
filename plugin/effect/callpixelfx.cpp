// callpixelfx.cpp - entries into the pixel effect.
#include "callpixelfx.h"

#include "gworldutils.h"
#include "pixeleffect.h"
#include "relrects.h"

// Places the configuration's effect rectangle on dest and starts the pixel effect; the preview's
// entry simply forwards to the per-frame one.
void DoPixelEffect(GWorldPtr source, GWorldPtr dest, pluginDataPtr theConfig,
                   int32_t currentFrameIndex, int32_t maxFrames) {
    const Rect theFrame = GetPortRect(dest);
    // Taken from dest's bounds, so the same fractions fit a small preview and a full frame.
    const Rect theRect = Rel2Rect(theConfig->startRel, theFrame);
    PixelDrive(source, dest, theRect, theConfig, currentFrameIndex, maxFrames);
}

void CallPixelEffect(GWorldPtr source, GWorldPtr dest, pluginDataPtr theConfig,
                     int32_t currFrameIndex, int32_t maxFrameIndex) {
    DoPixelEffect(source, dest, theConfig, currFrameIndex, maxFrameIndex);
}
