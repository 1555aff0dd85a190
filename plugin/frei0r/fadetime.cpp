// fadetime.cpp - the fade in seconds.
#include "fadetime.h"

#include <cmath>

#include "effect/fadeblend.h"

double FrameRatio(double a, double b) {
    const double x = a / b;
    if (!std::isfinite(x) || std::fabs(x) > 1e6) return x;
    // Two ratios of denominators up to cMaxFadeFrames lie at least
    // 1 / cMaxFadeFrames^2 apart, and a ratio that close to x is one of its
    // continued fraction's convergents: the first convergent this close is
    // the one.
    constexpr double kTolerance = 1e-9;
    int64_t h1 = 1, h2 = 0, k1 = 0, k2 = 1;
    double rest = x;
    for (int step = 0; step < 64; ++step) {
        const double a0 = std::floor(rest);
        const int64_t whole = int64_t(a0);
        const int64_t h = whole * h1 + h2, k = whole * k1 + k2;
        if (k > cMaxFadeFrames) break;
        if (std::fabs(double(h) / double(k) - x) <= kTolerance * std::fmax(1.0, std::fabs(x)))
            return double(h) / double(k);
        const double fraction = rest - a0;
        if (fraction <= 0) break;
        rest = 1.0 / fraction;
        h2 = h1, h1 = h, k2 = k1, k1 = k;
    }
    return x;
}

double FadeShownAtTime(double t, double fadeIn, double fadeOut, double duration) {
    if (!(duration > 0) || !std::isfinite(t)) return 1;
    if (!(fadeIn > 0)) fadeIn = 0;
    if (!(fadeOut > 0)) fadeOut = 0;
    if (fadeIn > 0 && fadeOut > 0) {
        fadeIn = std::fmin(fadeIn, duration / 2);
        fadeOut = std::fmin(fadeOut, duration / 2);
    } else {
        fadeIn = std::fmin(fadeIn, duration);
        fadeOut = std::fmin(fadeOut, duration);
    }
    // The fade-in takes precedence, as in the bundle.
    if (fadeIn > 0) {
        const double percent = FrameRatio(t, fadeIn);
        if (percent < 1) return percent;
    }
    if (fadeOut > 0) {
        const double percent = FrameRatio(duration - t, fadeOut);
        if (percent < 1) return percent;
    }
    return 1;
}

int16_t FadeOpacityAtTime(double t, double fadeIn, double fadeOut, double duration) {
    const double shown = FadeShownAtTime(t, fadeIn, fadeOut, duration);
    return shown < 1 ? FadeOpacityForPercent(shown) : cNoBlend;
}
