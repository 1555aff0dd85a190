// iMovieGlue.h - fetching frames from the host into images of our own, and
// the small pieces of frame handling that the render shares with it. The
// host glue renders with it and the settings window fetches its frames
// with it, so it lies below both.
#ifndef ZOR_IMOVIEGLUE_H
#define ZOR_IMOVIEGLUE_H

#include "HYPlugin.h"
#include "platform/QuickDraw.h"

// Frames this high or lower may come in the host's low quality in a proxy
// render; 260 pixels and more always ask for high quality.
constexpr int16_t cMaxLowQualityHeight = 259;

HYRefDVQuality QualityForFrame(const HYPluginParams* params, int16_t height);

// Locks an image's pixels for a scope and puts their earlier state back.
class LockedPixels {
public:
    explicit LockedPixels(GWorldPtr theGW);
    ~LockedPixels();
    LockedPixels(const LockedPixels&) = delete;
    LockedPixels& operator=(const LockedPixels&) = delete;

private:
    PixMapHandle fPixMap;
    GWorldFlags fState;
};

// CopyBits from one image's rectangle to another's, both locked for it.
void CopyImageRect(GWorldPtr theSource, GWorldPtr theTarget, const Rect& fromRect,
                   const Rect& toRect);

// Copies host frame frameIndex + startFrame into theGW, scaled to its bounds.
// The result is the host's last answer, or -1 when the frame number is
// negative and nothing was asked. disposeAfterUse > 0 disposes of the
// delivered image once it has been released.
int16_t GetFrameIntoGW(GWorldPtr theGW, HYPluginParams* params, int32_t frameIndex,
                       int16_t disposeAfterUse);

// startFrame + an offset as the host numbers frames (32-bit, wrapping).
int32_t HostFrameNumber(int32_t startFrame, int32_t offset);

#endif
