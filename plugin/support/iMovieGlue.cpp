// iMovieGlue.cpp - fetching host frames into images of our own.
#include "iMovieGlue.h"

namespace {

Rect BoundsOf(CGrafPtr thePort) {
    Rect theBounds;
    GetPortBounds(thePort, &theBounds);
    return theBounds;
}

}  // namespace

// In a proxy render a 240-line frame gets low quality and a 480-line one high; without proxyOnly
// the height does not matter.
HYRefDVQuality QualityForFrame(const HYPluginParams* params, int16_t height) {
    return (params->proxyOnly && height <= cMaxLowQualityHeight) ? kDVLowQuality : kDVHighQuality;
}

LockedPixels::LockedPixels(GWorldPtr theGW) : fPixMap(GetGWorldPixMap(theGW)), fState(0) {
    if (!fPixMap) return;
    // Saved before LockPixels, or the destructor would put back the locked state.
    fState = GetPixelsState(fPixMap);
    LockPixels(fPixMap);
}

LockedPixels::~LockedPixels() {
    // Restoring the saved state, rather than plainly unlocking, keeps an image locked if the
    // caller had already locked it.
    if (fPixMap) SetPixelsState(fPixMap, fState);
}

void CopyImageRect(GWorldPtr theSource, GWorldPtr theTarget, const Rect& fromRect,
                   const Rect& toRect) {
    LockedPixels lockSource(theSource);
    LockedPixels lockTarget(theTarget);
    CopyBits(GetPortBitMapForCopyBits(theSource), GetPortBitMapForCopyBits(theTarget), &fromRect,
             &toRect, srcCopy, nullptr);
}

int32_t HostFrameNumber(int32_t startFrame, int32_t offset) {
    // The host's numbers are 32-bit; a sum past the range wraps as the host's does.
    return int32_t(uint32_t(startFrame) + uint32_t(offset));
}

int16_t GetFrameIntoGW(GWorldPtr theGW, HYPluginParams* params, int32_t frameIndex,
                       int16_t disposeAfterUse) {
    const Rect bounds = BoundsOf(theGW);
    const int32_t frameNumber = HostFrameNumber(params->startFrame, frameIndex);
    if (frameNumber < 0) return -1;

    const auto width = int16_t(bounds.right - bounds.left);
    const auto height = int16_t(bounds.bottom - bounds.top);
    GWorldPtr theFrame = nullptr;
    int16_t volume = 0;
    HYFrameCookie cookie = nullptr;
    int16_t result = params->procs.GetFrame(params->instance, frameNumber, &theFrame, width, height,
                                            QualityForFrame(params, height), &volume, &cookie);
    // Without an image there is nothing to copy or release, and GetFrame's result stands. The copy
    // comes before ReleaseFrame, which gives the frame back to the host.
    if (theFrame) {
        CopyImageRect(theFrame, theGW, BoundsOf(theFrame), bounds);
        result = params->procs.ReleaseFrame(params->instance, cookie);
        if (disposeAfterUse > 0) DisposeGWorld(theFrame);
    }
    return result;
}
