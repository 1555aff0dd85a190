// basicfx_render.h - a render's instance data, which the host keeps for the
// plug-in in the parameter block's clientData between the calls of a
// render, and the frame pipeline that the render handlers share.
#ifndef ZOR_BASICFX_RENDER_H
#define ZOR_BASICFX_RENDER_H

#include <cstdint>

#include "../effect/PluginDefines.h"
#include "HYPlugin.h"
#include "platform/QuickDraw.h"

// Allocated zero-filled through the host's NewPtrClear at the start of a
// render and given back through DisposePtr at its end.
struct EffectData {
    int32_t frameCount;         // not used
    int32_t effectSourceCount;  // 1 once a render has started; nothing reads it
    float sliderValues[3];      // the host sliders, kept; the effect reads renderConfig
    int32_t fadeInFrames;       // clamped against the clip's frame count
    int32_t fadeOutFrames;
    GWorldPtr effectGWorld;      // scratch image, only while one frame is made
    pluginDataPtr renderConfig;  // this render's own copy of the configuration
};

// Renders the effect of sourceFrame into the host's output frame; kPluginOK,
// or kPluginOutOfMemory / kPluginFailed when no scratch image can be had.
HYPluginResult ApplyEffect(GWorldPtr sourceFrame, HYPluginParams* params);
// Runs the effect from sourceFrame into targetFrame with the render's copy.
void ApplyLineArtEffect(GWorldPtr sourceFrame, GWorldPtr targetFrame, HYPluginParams* params);

#endif
