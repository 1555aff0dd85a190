// frameplan.h - what the MLT filter does to one frame, worked out from the
// values its properties have at that frame: the effect rectangle on the
// frame, the colour tables and the weight the unprocessed frame is blended
// back with. Knows nothing of MLT, so it is tested on its own.
#ifndef ZOR_MLT_FRAMEPLAN_H
#define ZOR_MLT_FRAMEPLAN_H

#include <cstdint>

#include "effect/PluginDefines.h"
#include "effect/pixeleffect.h"

// An MLT rect as the properties give it: x, y, width and height, either in
// pixels of the profile's frame or, when the text had percentages, in
// fractions of the frame.
struct EditorRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool fractions = false;
};

// The look at one frame, in the properties' own units.
struct FrameLook {
    double cyan = 0.5, magenta = 0.5, yellow = 0.5;  // 0..1 for the sliders' 0..100 %
    int32_t fadeInFrames = 0, fadeOutFrames = 0;
    double amount = 1;  // 0..1: how much of the effect shows
};

// The slider a 0..1 value stands for, in whole steps as the settings window
// has them.
int16_t SliderFromFraction(double value);

// The effect rectangle on a frame of frameWidth x frameHeight pixels.
// Fractions go through the plug-in's own conversion (truncating), so
// "25% 25% 50% 50%" is the rectangle 0.25, 0.75, 0.25, 0.75 of the saved
// settings; pixels are scaled from the profile's frame to this one
// (previews may be smaller) and truncated.
Rect EffectRectOnFrame(const EditorRect& theRect, int profileWidth, int profileHeight,
                       int frameWidth, int frameHeight);

// The unprocessed frame's weight at frame position of a filter length
// frames long (the fades held to it as the bundle holds them), with the
// effect scaled by amount; cNoBlend when the effect shows in full. With
// amount 1 it is the bundle's fade, frame for frame.
int16_t EffectOpacity(const FrameLook& theLook, int32_t position, int32_t length);

// The tables for an RGBA frame (bytes red, green, blue, alpha): the effect
// core's blue-first loop over them with cyan's and yellow's tables swapped
// puts each factor on its own channel.
void BuildRGBATables(const pluginDataRec& theConfig, CMYTables& outTables);

#endif
