// The CMY pixel effect over the whole frame, on each path this processor
// runs (portable, SSE4.1, AVX2, AVX-512 VBMI), against the literal per-pixel
// rule and against memcpy of the same bytes, on full-HD and quarter-size
// frames, one thread. Frames rotate through a set larger than the caches, so
// that pixels come from memory as they do in a render. Prints each path's
// ratio to memcpy at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "PixelCMYReference.h"
#include "RatioReporter.h"
#include "effect/pixeleffect.h"
#include "platform/QuickDraw.h"

namespace {

constexpr size_t kBytesInFlight = 256u << 20;  // well past any cache

struct FrameSet {
    FrameSet(int16_t width, int16_t height) {
        const Rect bounds{0, 0, height, width};
        const size_t frameBytes = size_t(width) * height * 4;
        const size_t count = std::max<size_t>(4, kBytesInFlight / (2 * frameBytes));
        for (size_t i = 0; i < count; ++i) {
            GWorldPtr d = nullptr;
            NewGWorld(&d, 32, &bounds, nullptr, nullptr, 0);
            sources.push_back(PatternedImage(width, height, int(i)));
            dests.push_back(d);
        }
        rect = bounds;
        rowBytes = GetPixRowBytes(GetGWorldPixMap(sources[0]));
        bytes = size_t(rowBytes) * height;
    }
    ~FrameSet() {
        for (auto* g : sources) DisposeGWorld(g);
        for (auto* g : dests) DisposeGWorld(g);
    }
    std::vector<GWorldPtr> sources, dests;
    Rect rect;
    int32_t rowBytes;
    size_t bytes;
};

FrameSet& frames(int16_t w, int16_t h) {
    static std::map<int, FrameSet*> sets;
    FrameSet*& set = sets[w * 10000 + h];
    if (!set) set = new FrameSet(w, h);
    return *set;
}

// Runs work(source, dest) over the frame set, one frame pair per iteration.
template <class Work>
void runOverFrames(benchmark::State& state, Work work) {
    FrameSet& f = frames(int16_t(state.range(0)), int16_t(state.range(1)));
    size_t i = 0;
    for (auto _ : state) {
        work(f, f.sources[i], f.dests[i]);
        i = (i + 1) % f.sources.size();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * f.bytes * 2));
}

void BM_Effect(benchmark::State& state, EffectPath path) {
    UseEffectPath(path);
    const size_t streamBytes = SetEffectStreamBytes(4u << 20);
    runOverFrames(state, [](FrameSet& f, GWorldPtr s, GWorldPtr d) {
        PixelCMY(s, d, f.rect, 130, 60, 170, true);
    });
    SetEffectStreamBytes(streamBytes);
}

// The same with ordinary stores on every frame size, against which the
// streaming stores are measured.
void BM_EffectCached(benchmark::State& state, EffectPath path) {
    const size_t streamBytes = SetEffectStreamBytes(SIZE_MAX);
    UseEffectPath(path);
    runOverFrames(state, [](FrameSet& f, GWorldPtr s, GWorldPtr d) {
        PixelCMY(s, d, f.rect, 130, 60, 170, true);
    });
    SetEffectStreamBytes(streamBytes);
}

void BM_PerPixel(benchmark::State& state) {
    runOverFrames(state, [](FrameSet& f, GWorldPtr s, GWorldPtr d) {
        PixelCMYReference(s, d, f.rect, 130, 60, 170, true);
    });
}

void BM_Memcpy(benchmark::State& state) {
    runOverFrames(state, [](FrameSet& f, GWorldPtr s, GWorldPtr d) {
        std::memcpy(GetPixBaseAddr(GetGWorldPixMap(d)), GetPixBaseAddr(GetGWorldPixMap(s)),
                    f.bytes);
        benchmark::ClobberMemory();
    });
}

}  // namespace

BENCHMARK(BM_PerPixel)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<EffectPath> paths;
    for (int p = 0; p < kEffectPathCount; ++p) {
        if (!EffectPathSupported(EffectPath(p))) {
            std::printf("%s: this processor does not run it\n", EffectPathName(EffectPath(p)));
            continue;
        }
        paths.push_back(EffectPath(p));
        benchmark::RegisterBenchmark(
            (std::string("BM_Effect_") + EffectPathName(EffectPath(p))).c_str(), BM_Effect,
            EffectPath(p))
            ->Args({1920, 1080})
            ->Args({960, 540})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("BM_EffectCached_") + EffectPathName(EffectPath(p))).c_str(),
            BM_EffectCached, EffectPath(p))
            ->Args({1920, 1080})
            ->Args({960, 540})
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-17s %28s %28s\n", "path", "1920x1080 ms (x memcpy)", "960x540 ms (x memcpy)");
    auto row = [&](const std::string& name, const std::string& key) {
        std::printf("%-17s", name.c_str());
        for (const char* size : {"/1920/1080", "/960/540"}) {
            const double t = reporter.times[key + size],
                         copy = reporter.times[std::string("BM_Memcpy") + size];
            if (t > 0 && copy > 0)
                std::printf(" %19.3f (%5.2fx)", t, t / copy);
            else
                std::printf(" %28s", "-");
        }
        std::printf("\n");
    };
    for (EffectPath p : paths) {
        row(EffectPathName(p), std::string("BM_Effect_") + EffectPathName(p));
        row(std::string(EffectPathName(p)) + " cached",
            std::string("BM_EffectCached_") + EffectPathName(p));
    }
    row("per-pixel", "BM_PerPixel");
    row("memcpy", "BM_Memcpy");
    benchmark::Shutdown();
    return 0;
}
