// fadeblend.h - the fade of the effect over a clip's ends: how long the
// fades may be, and the weight the unprocessed frame is blended back with.
// The bundle counts in frames; the frei0r filter, which knows only times,
// comes to the same percent and asks the same rule for the weight.
#ifndef ZOR_FADEBLEND_H
#define ZOR_FADEBLEND_H

#include <cstdint>

// No blend: the frame lies outside both fade windows.
constexpr int16_t cNoBlend = -1;

// Both fades together may take half the clip each (frameCount / 2, rounded
// down); one alone the whole clip.
void ClampFadeFrames(int32_t& fadeIn, int32_t& fadeOut, int32_t frameCount);

// The unprocessed frame's weight, 0 to 255, at percent of the way through
// its fade window: 255 x (1 - percent), truncated, held to 0..255.
int16_t FadeOpacityForPercent(double percent);

// The weight of frame renderFrame of a clip of frameCount frames with the
// (clamped) fade lengths, or cNoBlend outside both windows. The fade-in
// takes precedence; a fade of zero or fewer frames has no window.
int16_t FadeOpacity(int32_t fadeIn, int32_t fadeOut, int32_t renderFrame, int32_t frameCount);

#endif
