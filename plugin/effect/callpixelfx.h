// callpixelfx.h - the two entries into the pixel effect: one per rendered
// frame, one for the settings window's preview.
#ifndef ZOR_CALLPIXELFX_H
#define ZOR_CALLPIXELFX_H

#include "PluginDefines.h"
#include "platform/QuickDraw.h"

// Recolours source into dest inside theConfig's effect rectangle, converted
// onto dest's bounds. The frame numbers do not change the result.
void DoPixelEffect(GWorldPtr source, GWorldPtr dest, pluginDataPtr theConfig,
                   int32_t currentFrameIndex, int32_t maxFrames);
// The preview's entry. The settings window hands over its live
// configuration and frame indices, so the effect core knows nothing of the
// window's workspace.
void CallPixelEffect(GWorldPtr source, GWorldPtr dest, pluginDataPtr theConfig,
                     int32_t currFrameIndex, int32_t maxFrameIndex);

#endif
