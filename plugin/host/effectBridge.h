// effectBridge.h - the bridge from the host glue into the effect core.
#ifndef ZOR_EFFECTBRIDGE_H
#define ZOR_EFFECTBRIDGE_H

#include "../effect/PluginDefines.h"
#include "HYPlugin.h"
#include "platform/QuickDraw.h"
#include "startupconfig.h"

// One-time hook of the effect core (it has nothing to do).
void InitEffectCore();
void pGetConfigSize(uint32_t& theSize);
// Defaults and the saved settings for the freshly allocated global record.
void InitMyPlugIn(pluginDataPtr& theData);
// A render's private copy of source, with its own image reference.
void pCopyConfig(void* source, void* dest);
// Releases what a copy owns; the caller frees the block.
void pUncopyConfig(void* theData);
int16_t GetMediaFormat(void* theData);
// Runs the pixel effect of one frame from theSource into theTarget.
void DoEffect(pluginDataPtr myConfig, GWorldPtr theSource, GWorldPtr theTarget,
              int32_t currentFrameIndex, int32_t totalFrames);

// The settings window on theGW, a frame of the clip delivered for the click:
// fills the window's workspace, renders the first preview, registers the
// window's control classes, runs the window and undoes all of it again.
// firstFrameIndex is the host frame number of theGW; numberOfFrames the
// clip's length (below 1 counts as 1). False when OK could not save the
// settings.
Boolean ConfigurePlugIn(pluginDataPtr theData, GWorldPtr theGW, HYPluginParams* params,
                        int32_t firstFrameIndex, int32_t numberOfFrames);

#endif
