// basicfx_button.cpp - the custom button: the settings window on a frame of
// the clip, fetched at the size of the configured video format.
#include "basicfx.h"
#include "effectBridge.h"

namespace {

// The frame the window asks for, by video format.
void FrameSizeForFormat(int16_t theFormat, int16_t& theWidth, int16_t& theHeight) {
    switch (theFormat) {
        case cMediaPAL: theWidth = 720, theHeight = 576; break;
        case cMediaHD: theWidth = 960, theHeight = 540; break;
        default: theWidth = 720, theHeight = 480; break;
    }
}

}  // namespace

HYPluginResult CustomButton(int16_t, HYPluginParams* params) {
    const int32_t theFrameNumber =
        int32_t(uint32_t(params->renderFrame) + uint32_t(gMostRecentStartFrame));
    int16_t theWidth, theHeight;
    FrameSizeForFormat(GetMediaFormat(gEffectConfig), theWidth, theHeight);

    GWorldPtr theFrame = nullptr;
    int16_t theVolume = 0;
    HYFrameCookie theCookie = nullptr;
    params->procs.GetFrame(params->instance, theFrameNumber, &theFrame, theWidth, theHeight,
                           kDVHighQuality, &theVolume, &theCookie);
    // Without a frame there is nothing to preview or size the window by:
    // no window opens and the settings stay as they are. A cookie the host
    // handed out all the same goes back. OK that could not save the
    // settings is a failure the host hears of, not only the user.
    Boolean theSaved = true;
    if (theFrame)
        theSaved =
            ConfigurePlugIn(gEffectConfig, theFrame, params, theFrameNumber, gMostRecentFrameCount);
    if (theFrame || theCookie) params->procs.ReleaseFrame(params->instance, theCookie);
    return theSaved ? kPluginOK : kPluginFailed;
}
