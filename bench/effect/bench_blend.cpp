// The host's Blit (BlendPixels) against the blend law written out pixel by
// pixel and against memcpy of a frame, on 1920x1080 frames, one thread: the
// same size (the fade frames of a render) and scaled up from 960x540.
// Frames rotate through a set larger than the caches, so that pixels come
// from memory as they do in a render. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "PixelBlendReference.h"
#include "RatioReporter.h"
#include "pixel_blend.h"
#include "platform/QuickDraw.h"
#include "row_bands.h"

namespace {

constexpr size_t kBytesInFlight = 256u << 20;  // well past any cache

struct Pair {
    GWorldPtr source = nullptr, dest = nullptr;
};

// Sources of sw x sh, destinations of 1920x1080.
std::vector<Pair>& pairs(int16_t sw, int16_t sh) {
    static std::map<int, std::vector<Pair>> sets;
    std::vector<Pair>& set = sets[sw * 10000 + sh];
    if (set.empty()) {
        const size_t bytes = size_t(1920) * 1080 * 4 + size_t(sw) * sh * 4;
        for (size_t i = 0; i < std::max<size_t>(4, kBytesInFlight / bytes); ++i)
            set.push_back({PatternedImage(sw, sh, int(i)), PatternedImage(1920, 1080, int(i) * 5)});
    }
    return set;
}

template <class Blend>
void runBlend(benchmark::State& state, Blend blend) {
    const auto sw = int16_t(state.range(0)), sh = int16_t(state.range(1));
    std::vector<Pair>& set = pairs(sw, sh);
    const Rect from{0, 0, sh, sw}, to{0, 0, 1080, 1920};
    size_t i = 0;
    for (auto _ : state) {
        blend(GetGWorldPixMap(set[i].source), GetGWorldPixMap(set[i].dest), from, to, 100);
        benchmark::ClobberMemory();
        i = (i + 1) % set.size();
    }
}

void BM_Blit(benchmark::State& state) {
    runBlend(state, [](PixMapHandle s, PixMapHandle d, const Rect& from, const Rect& to, int o) {
        BlendPixels(s, d, from, to, o);
    });
}
// As the host's Blit runs it: row bands on a few threads.
void BM_BlitBands(benchmark::State& state) {
    runBlend(state, [](PixMapHandle s, PixMapHandle d, const Rect& from, const Rect& to, int o) {
        ForRowBands(to.top, to.bottom, size_t(to.right - to.left) * size_t(to.bottom - to.top) * 4,
                    [&](int top, int bottom) { BlendPixels(s, d, from, to, o, top, bottom); });
    });
}
void BM_BlendLaw(benchmark::State& state) { runBlend(state, BlendPixelsReference); }

void BM_Memcpy(benchmark::State& state) {
    std::vector<Pair>& set = pairs(1920, 1080);
    const size_t bytes = size_t(GetPixRowBytes(GetGWorldPixMap(set[0].dest))) * 1080;
    size_t i = 0;
    for (auto _ : state) {
        std::memcpy(GetPixBaseAddr(GetGWorldPixMap(set[i].dest)),
                    GetPixBaseAddr(GetGWorldPixMap(set[i].source)), bytes);
        benchmark::ClobberMemory();
        i = (i + 1) % set.size();
    }
}

}  // namespace

BENCHMARK(BM_Blit)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitBands)
    ->Args({1920, 1080})
    ->Args({960, 540})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BlendLaw)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double copy = reporter.times["BM_Memcpy"];
    for (const char* size : {"1920/1080", "960/540"}) {
        const double blit = reporter.times[std::string("BM_Blit/") + size];
        const double law = reporter.times[std::string("BM_BlendLaw/") + size];
        if (blit > 0 && law > 0 && copy > 0)
            std::printf(
                "from %-9s to 1920x1080: Blit %.3f ms, %.2fx the memcpy; the law pixel by pixel "
                "%.2fx the Blit\n",
                size, blit, blit / copy, law / blit);
        const double bands = reporter.times[std::string("BM_BlitBands/") + size + "/real_time"];
        if (blit > 0 && bands > 0)
            std::printf(
                "from %-9s to 1920x1080: Blit in row bands %.3f ms, %.2fx as fast as on one "
                "thread\n",
                size, bands, blit / bands);
    }
    benchmark::Shutdown();
    return 0;
}
