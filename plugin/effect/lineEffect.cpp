// lineEffect.cpp - the rendered copy of the configuration's source image.
#include "lineEffect.h"

#include "CGglue.h"
#include "gworldutils.h"
#include "support/commonprocs.h"

// Replaces the configuration's rendered image by drawing the source into a temporary offscreen
// image and copying that.
void RenderLineArt(pluginDataPtr theConfig) {
    Assert(theConfig, "nil config on RenderLineArt");
    if (theConfig->theRendered) {
        CGImageRelease(theConfig->theRendered);
        // Cleared at once, so the early returns below leave nil and not a released reference.
        theConfig->theRendered = nullptr;
    }
    if (!theConfig->theOriginalImage) return;

    int32_t wid, hig;
    GetImageDims(theConfig->theOriginalImage, wid, hig);
    Rect theRect;
    SetRect(&theRect, 0, 0, int16_t(wid), int16_t(hig));
    GWorldPtr theGW = AllocateRectGWorld(theRect);
    if (!theGW) return;
    DrawCGImageInQDRect(theGW, theConfig->theOriginalImage, theRect, 0.0f, true);
    theConfig->theRendered = GWorld2CGImage(theGW);
    // theRendered has its own copy of the pixels, so the offscreen image can go.
    DisposeGWorld(theGW);
}
