// callpixelfx.cpp - entries into the pixel effect.
#include "callpixelfx.h"

#include "gworldutils.h"
#include "pixeleffect.h"
#include "relrects.h"

// The frame numbers of both entries are the hosts' and the window's; the
// effect is the same on every frame.
void DoPixelEffect(GWorldPtr source, GWorldPtr dest, pluginDataPtr theConfig,
                   int32_t /*currentFrameIndex*/, int32_t /*maxFrames*/) {
    ThePixelEffect(source, dest, Rel2Rect(theConfig->startRel, GetPortRect(dest)), theConfig);
}

void CallPixelEffect(GWorldPtr source, GWorldPtr dest, pluginDataPtr theConfig,
                     int32_t /*currFrameIndex*/, int32_t /*maxFrameIndex*/) {
    ThePixelEffect(source, dest, Rel2Rect(theConfig->startRel, GetPortRect(dest)), theConfig);
}
