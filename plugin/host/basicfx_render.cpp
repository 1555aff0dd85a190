// basicfx_render.cpp - a render: its start and end (the instance data, the
// configuration copy, the fade lengths), each frame of it with the fade
// blend and the audio, and the one-frame render of the placeholder.
#include <cmath>

#include "../effect/fadeblend.h"
#include "../effect/gworldutils.h"
#include "../support/iMovieGlue.h"
#include "basicfx.h"
#include "basicfx_render.h"
#include "effectBridge.h"

namespace {

EffectData* InstanceData(const HYPluginParams* params) {
    return static_cast<EffectData*>(params->clientData);
}

// Gives up the render's configuration copy, if it has one.
void ReleaseRenderConfig(EffectData* theData, const HYPluginParams* params) {
    if (!theData->renderConfig) return;
    pUncopyConfig(theData->renderConfig);
    params->procs.DisposePtr(reinterpret_cast<Ptr>(theData->renderConfig));
    theData->renderConfig = nullptr;
}

// Whether the fetched frame is the output frame's twin: at the origin, of
// the size of the output frame, which is frameRect exactly, and with its
// pixels apart from the output frame's, so that nothing written into the
// output reaches it.
bool FetchedFrameMatchesOutput(GWorldPtr sourceFrame, const HYPluginParams* params) {
    const Rect fetched = GetPortRect(sourceFrame);
    const Rect output = GetPortRect(params->frame);
    const Rect& target = params->frameRect;
    if (fetched.top != 0 || fetched.left != 0 || !EqualRect(&output, &target) ||
        !EqualRect(&fetched, &target))
        return false;
    PixMapHandle from = GetGWorldPixMap(sourceFrame), to = GetGWorldPixMap(params->frame);
    const auto fromBase = reinterpret_cast<uintptr_t>(GetPixBaseAddr(from));
    const auto toBase = reinterpret_cast<uintptr_t>(GetPixBaseAddr(to));
    if (!fromBase || !toBase) return false;
    const auto rows = uintptr_t(target.bottom - target.top);
    const uintptr_t fromEnd = fromBase + uintptr_t(GetPixRowBytes(from)) * rows;
    const uintptr_t toEnd = toBase + uintptr_t(GetPixRowBytes(to)) * rows;
    return fromEnd <= toBase || toEnd <= fromBase;
}

// Whether the effect may write the output frame itself instead of a
// scratch image that is then copied there whole. It may when that copy
// would be plain: the fetched frame the output frame's twin (else the
// effect leaves the scratch image a copy of it), and the output frame
// wholly inside the clip that copy would meet.
bool EffectCanDrawIntoOutput(GWorldPtr sourceFrame, const HYPluginParams* params) {
    if (!FetchedFrameMatchesOutput(sourceFrame, params)) return false;
    CGrafPtr current = nullptr;
    GetGWorld(&current, nullptr);
    if (current == params->frame) {
        const Rect& target = params->frameRect;
        Rect clip;
        GetClip(&clip);
        if (clip.top > target.top || clip.left > target.left || clip.bottom < target.bottom ||
            clip.right < target.right)
            return false;
    }
    return true;
}

HYPluginResult ResultForImageError(QDErr theErr) {
    return theErr == memFullErr ? kPluginOutOfMemory : kPluginFailed;
}

// Blends the unprocessed frame back over the processed output frame.
HYPluginResult BlendUnprocessed(HYPluginParams* params, GWorldPtr theUnprocessed,
                                const Rect& fetchedBounds, int16_t opacity) {
    LockedPixels lockSource(theUnprocessed);
    LockedPixels lockTarget(params->frame);
    return params->procs.Blit(GetGWorldPixMap(theUnprocessed), GetGWorldPixMap(params->frame),
                              &fetchedBounds, &params->frameRect, opacity);
}

// What happens to a fetched frame: the unprocessed copy inside a fade
// window, the effect, the blend and the audio. copyFailed tells that the
// unprocessed copy could not be made (the effect is then not run).
HYPluginResult RenderFetchedFrame(HYPluginParams* params, const EffectData& theData,
                                  GWorldPtr theFrame, HYFrameCookie cookie,
                                  GWorldPtr& theUnprocessed, bool& copyFailed) {
    const Rect fetchedBounds = GetPortRect(theFrame);
    const int16_t opacity = FadeOpacity(theData.fadeInFrames, theData.fadeOutFrames,
                                        params->renderFrame, params->frameCount);
    // The fetched frame stays as the host gave it until it is released: when
    // it is the output frame's twin, the copy would hold the same pixels at
    // the same places, so the blend reads the frame itself. The copy's image
    // is made all the same, so that a fade frame without memory for it
    // fails before the effect as it always has; left unwritten, it costs no
    // more than its allocation.
    bool blendFetched = false;
    if (opacity != cNoBlend) {
        theUnprocessed = AllocateRectGWorld(params->frameRect);
        if (!theUnprocessed) {
            copyFailed = true;
            return kPluginOK;
        }
        blendFetched = FetchedFrameMatchesOutput(theFrame, params);
        if (!blendFetched) {
            // Rectangle for rectangle: the fetched frame's own size at the origin.
            Rect unscaled = fetchedBounds;
            OffsetRect(&unscaled, int16_t(-unscaled.left), int16_t(-unscaled.top));
            CopyImageRect(theFrame, theUnprocessed, fetchedBounds, unscaled);
        }
    }

    HYPluginResult result = ApplyEffect(theFrame, params);
    if (result != kPluginOK) return result;

    if (theUnprocessed) {
        result = BlendUnprocessed(params, blendFetched ? theFrame : theUnprocessed, fetchedBounds,
                                  opacity);
        if (result != kPluginOK) return result;
    }
    if (!params->proxyOnly) result = params->procs.MixAudio(params->instance, cookie, 256);
    return result;
}

}  // namespace

HYPluginResult EffectBegin(int16_t, HYPluginParams* params) {
    auto* theData = InstanceData(params);
    if (!theData) {
        theData =
            reinterpret_cast<EffectData*>(params->procs.NewPtrClear(Size(sizeof(EffectData))));
        if (!theData) return kPluginOutOfMemory;
        params->clientData = theData;
    }

    // Instance data left from an earlier render gives up that render's copy
    // first, so that it is not lost.
    ReleaseRenderConfig(theData, params);
    uint32_t theSize = 0;
    pGetConfigSize(theSize);
    theData->renderConfig =
        reinterpret_cast<pluginDataPtr>(params->procs.NewPtrClear(Size(theSize)));
    pCopyConfig(gEffectConfig, theData->renderConfig);
    theData->effectSourceCount = 1;

    HYPluginFilterInfo* theInfo = nullptr;
    const HYPluginResult result = params->procs.GetFilterInfo(params->instance, &theInfo);
    // A host that gives no record renders without fades.
    theData->fadeInFrames = theInfo ? theInfo->fadeInFrames : 0;
    theData->fadeOutFrames = theInfo ? theInfo->fadeOutFrames : 0;
    for (int n = 0; n < 3; ++n)
        theData->sliderValues[n] = theInfo ? theInfo->sliderValues[n] : 0.0f;
    if (theInfo) params->procs.ReleaseFilterInfo(params->instance, theInfo);

    ClampFadeFrames(theData->fadeInFrames, theData->fadeOutFrames, params->frameCount);
    theData->effectGWorld = nullptr;
    return result;
}

HYPluginResult EffectEnd(int16_t, HYPluginParams* params) {
    auto* theData = InstanceData(params);
    if (!theData) return kPluginOK;
    if (theData->effectGWorld) {
        DisposeGWorld(theData->effectGWorld);
        theData->effectGWorld = nullptr;
    }
    ReleaseRenderConfig(theData, params);
    params->procs.DisposePtr(reinterpret_cast<Ptr>(theData));
    params->clientData = nullptr;
    return kPluginOK;
}

HYPluginResult EffectDrive(int16_t, HYPluginParams* params) {
    auto* theData = InstanceData(params);
    if (!theData) return kPluginBadParams;

    SavedPort saved;
    SetGWorld(params->frame, nullptr);

    const auto width = int16_t(params->frameRect.right - params->frameRect.left);
    const auto height = int16_t(params->frameRect.bottom - params->frameRect.top);
    const int32_t frameNumber = HostFrameNumber(params->startFrame, params->renderFrame);
    gMostRecentStartFrame = params->startFrame;
    gMostRecentFrameCount = params->frameCount;
    if (frameNumber < 0) return kPluginOK;

    GWorldPtr theFrame = nullptr;
    int16_t volume = 0;
    HYFrameCookie cookie = nullptr;
    HYPluginResult result =
        params->procs.GetFrame(params->instance, frameNumber, &theFrame, width, height,
                               QualityForFrame(params, height), &volume, &cookie);
    GWorldPtr theUnprocessed = nullptr;
    bool copyFailed = false;
    if (result == kPluginOK) {
        // A host that answers OK without an image has no frame to give.
        if (theFrame)
            result =
                RenderFetchedFrame(params, *theData, theFrame, cookie, theUnprocessed, copyFailed);
        else
            result = kPluginFailed;
    }

    const HYPluginResult released = params->procs.ReleaseFrame(params->instance, cookie);
    if (result == kPluginOK) result = released;
    if (theUnprocessed) DisposeGWorld(theUnprocessed);
    if (result == kPluginOK && copyFailed) result = kPluginFailed;
    return result;
}

HYPluginResult ApplyEffect(GWorldPtr sourceFrame, HYPluginParams* params) {
    if (EffectCanDrawIntoOutput(sourceFrame, params)) {
        // The same pixels as through the scratch image, without it and its two copies.
        ApplyLineArtEffect(sourceFrame, params->frame, params);
        return kPluginOK;
    }

    auto* theData = InstanceData(params);
    Rect bounds = GetPortRect(sourceFrame);
    OffsetRect(&bounds, int16_t(-bounds.left), int16_t(-bounds.top));
    GWorldPtr scratch = nullptr;
    const QDErr theErr = NewGWorld(&scratch, 32, &bounds, nullptr, nullptr, 0);
    if (!scratch) return ResultForImageError(theErr == noErr ? QDErr(memFullErr) : theErr);
    theData->effectGWorld = scratch;

    CopyImageRect(sourceFrame, scratch, GetPortRect(sourceFrame), bounds);
    ApplyLineArtEffect(sourceFrame, scratch, params);
    CopyImageRect(scratch, params->frame, bounds, params->frameRect);

    DisposeGWorld(scratch);
    theData->effectGWorld = nullptr;
    return kPluginOK;
}

void ApplyLineArtEffect(GWorldPtr sourceFrame, GWorldPtr targetFrame, HYPluginParams* params) {
    SavedPort saved;
    SetGWorld(targetFrame, nullptr);
    DoEffect(InstanceData(params)->renderConfig, sourceFrame, targetFrame, params->renderFrame,
             params->frameCount);
}

HYPluginResult MakeEffectPlaceHolder(int16_t which, HYPluginParams* params) {
    SavedPort saved;
    SetGWorld(params->frame, nullptr);

    HYPluginParams theCopy = *params;
    // The host's instance data stays the host's: the placeholder renders
    // with instance data of its own and releases only that.
    theCopy.clientData = nullptr;
    theCopy.renderFrame = params->getInfo ? params->getInfo->bestThumbOffset : 0;

    theCopy.selector = kPlugInitialize;
    const HYPluginResult result = EffectBegin(which, &theCopy);
    if (result == kPluginOK) {
        theCopy.selector = kPlugDoFrame;
        EffectDrive(which, &theCopy);
    }
    // A start that failed after its allocations still has them to give back.
    if (result == kPluginOK || theCopy.clientData) {
        theCopy.selector = kPlugTerminate;
        EffectEnd(which, &theCopy);
    }
    return result;
}
