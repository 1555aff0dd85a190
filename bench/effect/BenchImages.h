// BenchImages.h - frames for the benchmarks: a pattern that differs per
// byte, row and seed, so that no two frames of a set are alike.
#ifndef ZOR_BENCH_BENCHIMAGES_H
#define ZOR_BENCH_BENCHIMAGES_H

#include <cstdint>

#include "platform/QuickDraw.h"

inline GWorldPtr PatternedImage(int16_t width, int16_t height, int seed) {
    const Rect bounds{0, 0, height, width};
    GWorldPtr g = nullptr;
    if (NewGWorld(&g, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
    PixMapHandle pm = GetGWorldPixMap(g);
    auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
    const int32_t rowBytes = GetPixRowBytes(pm);
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width * 4; ++h) base[v * rowBytes + h] = uint8_t(h * 7 + v * 3 + seed);
    return g;
}

#endif
