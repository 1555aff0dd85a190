// basicfx.h - the plug-in's entry point and its handlers, one per selector.
//
// The module is split by handler: basicfx.cpp (entry and dispatch),
// basicfx_info.cpp (description), basicfx_render.cpp (render lifecycle and
// frames), basicfx_button.cpp (the custom button).
#ifndef ZOR_BASICFX_H
#define ZOR_BASICFX_H

#include "../effect/PluginDefines.h"
#include "HYPlugin.h"

// Module state of the entry, shared by the handlers.
extern Boolean gEffectCoreInited;
extern pluginDataPtr gEffectConfig;
extern int32_t gMostRecentStartFrame;
extern int32_t gMostRecentFrameCount;

extern "C" __attribute__((visibility("default"))) int32_t PluginMain(
    int32_t which, HYPluginParams* params) __asm__("main");

HYPluginResult EffectGetInfo(int16_t which, HYPluginParams* params);
HYPluginResult EffectBegin(int16_t which, HYPluginParams* params);
HYPluginResult EffectEnd(int16_t which, HYPluginParams* params);
HYPluginResult EffectDrive(int16_t which, HYPluginParams* params);
HYPluginResult MakeEffectPlaceHolder(int16_t which, HYPluginParams* params);
HYPluginResult CustomButton(int16_t which, HYPluginParams* params);

#endif
