// basicfx_button.cpp - the custom button (the settings window comes later).
#include "basicfx.h"

HYPluginResult CustomButton(int16_t, HYPluginParams*) { return kPluginOK; }
