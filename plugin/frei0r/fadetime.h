// fadetime.h - the bundle's fade over a clip, for a host that counts in
// seconds: the frei0r filter knows a frame only by its time, and the fade
// lengths and the clip's duration are given in seconds.
#ifndef ZOR_FREI0R_FADETIME_H
#define ZOR_FREI0R_FADETIME_H

#include <cstdint>

// a / b for two times that stand for whole numbers of frames of one clip.
// The times carry those numbers only to within rounding, so the ratio with
// the smallest denominator (up to cMaxFadeFrames) close to a / b is taken
// and divided out: the very double the bundle gets from the frame numbers.
// Further off, a / b as it is.
constexpr int64_t cMaxFadeFrames = 20000;
double FrameRatio(double a, double b);

// The weight of the unprocessed frame at time t (seconds from the clip's
// start), as the bundle's fade gives it for a clip of duration seconds with
// fades of fadeIn and fadeOut seconds; cNoBlend outside both windows, and
// always when duration is 0. The fades are held to the clip as the bundle
// holds them, in seconds: both together half the clip each, one alone the
// whole clip.
// How far through its fade window the frame at t is (the bundle's percent),
// or 1 outside both windows: the weight is FadeOpacityForPercent of it.
double FadeShownAtTime(double t, double fadeIn, double fadeOut, double duration);
int16_t FadeOpacityAtTime(double t, double fadeIn, double fadeOut, double duration);

#endif
