// fadeblend.cpp - the fade rule.
#include "fadeblend.h"

#include <cmath>

void ClampFadeFrames(int32_t& fadeIn, int32_t& fadeOut, int32_t frameCount) {
    const int32_t half = frameCount / 2;
    if (fadeIn != 0 && fadeOut != 0) {
        if (fadeIn > half) fadeIn = half;
        if (fadeOut > half) fadeOut = half;
    } else if (fadeIn != 0 && fadeIn > frameCount) {
        fadeIn = frameCount;
    } else if (fadeOut != 0 && fadeOut > frameCount) {
        fadeOut = frameCount;
    }
}

int16_t FadeOpacityForPercent(double percent) {
    double opacity = std::trunc(255.0 * (1.0 - percent));
    if (!(opacity >= 0)) opacity = 0;  // NaN too
    if (opacity > 255) opacity = 255;
    return int16_t(opacity);
}

int16_t FadeOpacity(int32_t fadeIn, int32_t fadeOut, int32_t renderFrame, int32_t frameCount) {
    // A frame outside the clip gets at most the full weight, and no frame
    // number can divide by a zero length.
    const bool inFadeIn = fadeIn > 0 && renderFrame < fadeIn;
    const bool inFadeOut = fadeOut > 0 && int64_t(renderFrame) > int64_t(frameCount) - fadeOut;
    if (!inFadeIn && !inFadeOut) return cNoBlend;
    const double percent = inFadeIn ? double(renderFrame) / fadeIn
                                    : (double(frameCount) - double(renderFrame)) / fadeOut;
    return FadeOpacityForPercent(percent);
}
