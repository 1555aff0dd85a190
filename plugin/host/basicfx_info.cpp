// basicfx_info.cpp - the filter's description (not filled in yet).
#include "basicfx.h"

HYPluginResult EffectGetInfo(int16_t, HYPluginParams*) { return kPluginOK; }
