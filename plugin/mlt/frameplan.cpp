// frameplan.cpp - one frame's plan from the properties' values.
#include "frameplan.h"

#include <algorithm>
#include <cmath>

#include "effect/fadeblend.h"
#include "effect/relrects.h"

namespace {

int16_t PixelEdge(double pixels, int profileSize, int frameSize) {
    // Truncates toward zero: 101 pixels of a 1920 profile on a 960 frame are 50.5, so 50. A
    // profile size of 0 counts as 1 and cannot divide by zero.
    double edge = std::trunc(pixels * frameSize / std::max(profileSize, 1));
    // Has to come before the clamp, which lets NaN through to an undefined integer conversion.
    if (!(edge == edge)) edge = 0;  // NaN
    return int16_t(std::clamp(edge, -32768.0, 32767.0));
}

}  // namespace

int16_t SliderFromFraction(double value) {
    // 0.257 becomes 26. Values outside 0..1 are not cut to the slider's range: 1.5 gives 150.
    const double steps = std::round(value * 100.0);
    if (!(steps == steps)) return 50;  // NaN: the slider's middle, which changes nothing
    return int16_t(std::clamp(steps, -32768.0, 32767.0));
}

Rect EffectRectOnFrame(const EditorRect& theRect, int profileWidth, int profileHeight,
                       int frameWidth, int frameHeight) {
    if (theRect.fractions) {
        relRect rel;
        rel.left = theRect.x;
        rel.right = theRect.x + theRect.w;
        rel.top = theRect.y;
        rel.bottom = theRect.y + theRect.h;
        return Rel2Rect(rel, Rect{0, 0, int16_t(frameHeight), int16_t(frameWidth)});
    }
    Rect r;
    r.left = PixelEdge(theRect.x, profileWidth, frameWidth);
    // The far edge is scaled as a whole, not as left plus a scaled width, so rectangles that touch
    // in the profile still touch after rounding.
    r.right = PixelEdge(theRect.x + theRect.w, profileWidth, frameWidth);
    r.top = PixelEdge(theRect.y, profileHeight, frameHeight);
    r.bottom = PixelEdge(theRect.y + theRect.h, profileHeight, frameHeight);
    return r;
}

int16_t EffectOpacity(const FrameLook& theLook, int32_t position, int32_t length) {
    int32_t fadeIn = std::max(theLook.fadeInFrames, 0),
            fadeOut = std::max(theLook.fadeOutFrames, 0);
    // The fades are fitted to the length first, as both the weight and the share worked out below
    // depend on them.
    ClampFadeFrames(fadeIn, fadeOut, length);
    const int16_t faded = FadeOpacity(fadeIn, fadeOut, position, length);
    const double amount = std::isnan(theLook.amount) ? 1.0 : std::clamp(theLook.amount, 0.0, 1.0);
    if (amount == 1.0) return faded;
    // How far through its fade the frame is, as the bundle's fade counts it.
    double shown = 1.0;
    // With a fade-in of 10, position 3 shows 0.3, and an amount of 0.5 makes that 0.15. With a
    // fade-out of 10 in 100 frames, position 90 still shows in full and 95 shows 0.5.
    if (fadeIn > 0 && position < fadeIn)
        shown = double(position) / fadeIn;
    else if (fadeOut > 0 && int64_t(position) > int64_t(length) - fadeOut)
        shown = (double(length) - double(position)) / fadeOut;
    return FadeOpacityForPercent(shown * amount);
}

void BuildRGBATables(const pluginDataRec& theConfig, CMYTables& outTables) {
    // Slider 3 is yellow and slider 1 cyan: passing them in this order makes the swap, with
    // magenta staying in the middle.
    BuildCMYTables(SliderFactorPercent(theConfig, 3), SliderFactorPercent(theConfig, 2),
                   SliderFactorPercent(theConfig, 1), outTables);
}
