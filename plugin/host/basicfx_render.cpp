// basicfx_render.cpp - render lifecycle and frames (not rendering yet).
#include "basicfx.h"

HYPluginResult EffectBegin(int16_t, HYPluginParams*) { return kPluginOK; }
HYPluginResult EffectEnd(int16_t, HYPluginParams*) { return kPluginOK; }
HYPluginResult EffectDrive(int16_t, HYPluginParams*) { return kPluginOK; }
HYPluginResult MakeEffectPlaceHolder(int16_t, HYPluginParams*) { return kPluginOK; }
