/*
 * HYPlugin.h - the interface between a video host and a filter plug-in.
 *
 * A host loads a plug-in bundle, looks up the bundle's one exported
 * function "main" (type HYPluginEntryProc) and calls it with a selector and
 * a parameter block. What it needs for that besides this header (loading
 * the bundle with its resources, frame images and their pixels, the
 * platform's memory blocks) is in HYHost.h, and both come with the host
 * kit: pkg-config zorvane-host (docs/hostkit.md).
 *
 * Call order
 *   Any call may come first; the plug-in initialises itself on the first
 *   call that passes its checks (a nil block gives kPluginBadParams, an
 *   interfaceVersion of 3 or less gives kPluginAppIsTooOld, and nothing
 *   else happens for either).
 *   A render is:  kPlugInitialize, kPlugDoFrame for every frame,
 *                 kPlugTerminate, all with the same parameter block, whose
 *                 clientData the host keeps for the plug-in between calls
 *                 and never touches.
 *   kPlugFilePlaceHolder renders one frame (getInfo->bestThumbOffset) in a
 *   single call.
 *   kPlugGetInfo writes the three description records (getInfo, getInfo2,
 *   getInfo3); when one of them is nil it gives kPluginBadParams and writes
 *   none. Other calls do without them (a nil getInfo places frame 0). kPlugCustomButtonClick runs the plug-in's settings window
 *   inside the call; the call returns when the window has closed.
 *
 * One call at a time
 *   The plug-in has no locks. The host makes one call at a time, from one
 *   thread, and the plug-in calls the HYProcs callbacks back on that
 *   thread, from inside the call. The settings window's modal loops run
 *   nested inside kPlugCustomButtonClick.
 *
 * Who owns what
 *   - The host owns the parameter block, the description records, the
 *     output frame (params->frame) and every frame image it hands out from
 *     GetFrame. A frame image stays valid until the plug-in gives its
 *     cookie back with ReleaseFrame; the plug-in releases every frame it
 *     got, exactly once. The host disposes of frame images itself, except
 *     that a plug-in fetching preview frames inside the button call may
 *     dispose of a delivered image after releasing it; a host must keep
 *     no reference to a frame image once it is released.
 *   - The filter info record from GetFilterInfo belongs to the host; the
 *     plug-in hands it back with ReleaseFilterInfo.
 *   - The plug-in owns the blocks it gets from NewPtrClear and frees them
 *     with DisposePtr, except its one global configuration, which lives as
 *     long as the plug-in stays loaded. Blocks must be the platform's
 *     memory blocks (its NewPtrClear), so that their size can be asked.
 *   - Images the plug-in creates within a call are disposed of before the
 *     call returns.
 *
 * Pixels
 *   Frames are 32-bit offscreen images of the platform, bytes alpha, red,
 *   green, blue in memory order, rows padded (step rows by row bytes).
 */
#ifndef HYPLUGIN_H
#define HYPLUGIN_H

#include "ZorBasicTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Interface version of this header; the plug-in needs 4 or later. */
enum {
    kHYPluginInterfaceVersion = 4
};

/* Selectors (HYPluginSelector). */
typedef uint8_t HYPluginSelector;
enum {
    kPlugGetInfo = 1,
    kPlugInitialize = 2,
    kPlugFilePlaceHolder = 5,
    kPlugDoFrame = 6,
    kPlugTerminate = 8,
    kPlugCustomButtonClick = 9
};

/* Results (HYPluginResult). A failing callback's own result is passed on. */
typedef uint8_t HYPluginResult;
enum {
    kPluginOK = 0,
    kPluginBadParams = 3,
    kPluginOutOfMemory = 4,
    kPluginFailed = 6,
    kPluginAppIsTooOld = 10
};

/* Frame quality (HYRefDVQuality). */
typedef int16_t HYRefDVQuality;
enum {
    kDVLowQuality = 0,
    kDVHighQuality = 1
};

/* Plug-in types. */
enum {
    kPluginFilterType = 105
};

typedef struct OpaqueHYPluginInstance* HYPluginInstance;
typedef struct OpaqueHYFrameCookie* HYFrameCookie;

/* The host's filter settings for the clip. */
typedef struct HYPluginFilterInfo {
    float sliderValues[3];
    int32_t fadeInFrames;
    int32_t fadeOutFrames;
} HYPluginFilterInfo;

/* Host callbacks. The plug-in calls no slot but these. */
typedef struct HYProcs {
    /* A zero-filled block of the platform's memory, or nil. */
    Ptr (*NewPtrClear)(Size byteCount);
    void (*DisposePtr)(Ptr block);
    /* Frame frameNumber of the clip at width x height; *outImage is valid
       until ReleaseFrame(instance, *outCookie). A request that fails sets
       *outImage and *outCookie nil; the plug-in may still release the nil
       cookie, which the host answers with kPluginOK. */
    HYPluginResult (*GetFrame)(HYPluginInstance instance, int32_t frameNumber, GWorldPtr* outImage,
                               int16_t width, int16_t height, HYRefDVQuality quality,
                               int16_t* outVolume, HYFrameCookie* outCookie);
    /* A cookie the host never gave (or gave back already) is answered
       with kPluginBadParams, and nothing is released. */
    HYPluginResult (*ReleaseFrame)(HYPluginInstance instance, HYFrameCookie cookie);
    /* *outInfo may be left nil; a record given is handed back with
       ReleaseFilterInfo. */
    HYPluginResult (*GetFilterInfo)(HYPluginInstance instance, HYPluginFilterInfo** outInfo);
    void (*ReleaseFilterInfo)(HYPluginInstance instance, HYPluginFilterInfo* info);
    /* source drawn over destination, srcRect scaled to dstRect, with
       opacity 0 (destination kept) to 255 (source shown). */
    HYPluginResult (*Blit)(PixMapHandle source, PixMapHandle destination, const Rect* srcRect,
                           const Rect* dstRect, int16_t opacity);
    /* The frame's audio enters the output at level / 256. */
    HYPluginResult (*MixAudio)(HYPluginInstance instance, HYFrameCookie cookie, int32_t level);
} HYProcs;

/* Description records, filled by kPlugGetInfo. Texts are zero-terminated. */
typedef struct HYPluginGetInfo {
    int32_t pluginType;
    uint32_t pluginFlags;
    int32_t framesToBeRendered;
    int32_t takeFromClipBefore;
    int32_t takeFromClipAfter;
    int32_t minSpeedFrames;
    int32_t maxSpeedFrames;
    Boolean mustTakeFromSingleClips;
    int32_t bestThumbOffset;
} HYPluginGetInfo;

typedef struct HYPluginFilterSliderInfo {
    char label[128];
    char minLabel[128];
    char maxLabel[128];
    float defaultValue;
} HYPluginFilterSliderInfo;

typedef struct HY2PluginGetInfo {
    char group[128];
    HYPluginFilterSliderInfo filterSliders[3];
    int32_t selectedFrames;
    int32_t baseMemoryNeeded;
} HY2PluginGetInfo;

typedef struct HY3PluginGetInfo {
    char buttonTitle[32];
} HY3PluginGetInfo;

/* The parameter block passed to every call. */
typedef struct _PluginParams {
    int16_t interfaceVersion;
    HYPluginInstance instance;
    HYPluginSelector selector;
    HYProcs procs;
    HYPluginGetInfo* getInfo;
    int32_t startFrame;
    int32_t renderFrame;
    int32_t frameCount;
    Boolean proxyOnly;
    Rect frameRect;
    GWorldPtr frame;  /* the output port; the plug-in draws into frameRect */
    void* clientData; /* the plug-in's, kept by the host across calls */
    HY2PluginGetInfo* getInfo2;
    HY3PluginGetInfo* getInfo3;
} _PluginParams;
typedef _PluginParams HYPluginParams;

/* The bundle's entry point, exported as "main". */
typedef int32_t (*HYPluginEntryProc)(int32_t which, HYPluginParams* params);

#ifdef __cplusplus
}
#endif

#endif /* HYPLUGIN_H */
