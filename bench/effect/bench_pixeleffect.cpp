// The CMY pixel effect against the literal per-pixel rule and against
// memcpy of the same bytes, on full-HD and quarter-size frames, one thread.
// Frames rotate through a set larger than the caches, so that pixels come
// from memory as they do in a render. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PixelCMYReference.h"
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
            GWorldPtr s = nullptr, d = nullptr;
            NewGWorld(&s, 32, &bounds, nullptr, nullptr, 0);
            NewGWorld(&d, 32, &bounds, nullptr, nullptr, 0);
            PixMapHandle pm = GetGWorldPixMap(s);
            auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
            for (int v = 0; v < height; ++v)
                for (int h = 0; h < width * 4; ++h)
                    base[v * GetPixRowBytes(pm) + h] = uint8_t(h * 7 + v * 3 + i);
            sources.push_back(s);
            dests.push_back(d);
        }
        rect = Rect{int16_t(height / 8), int16_t(width / 8), int16_t(height * 7 / 8),
                    int16_t(width * 7 / 8)};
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

void BM_Fast(benchmark::State& state) {
    runOverFrames(state, [](FrameSet& f, GWorldPtr s, GWorldPtr d) {
        PixelCMY(s, d, f.rect, 130, 60, 170, true);
    });
}

void BM_PerPixel(benchmark::State& state) {
    runOverFrames(state, [](FrameSet& f, GWorldPtr s, GWorldPtr d) {
        PixelCMYReference(s, d, f.rect, 130, 60, 170, true);
    });
}

void BM_Memcpy(benchmark::State& state) {
    runOverFrames(state, [](FrameSet& f, GWorldPtr s, GWorldPtr d) {
        std::memcpy(GetPixBaseAddr(GetGWorldPixMap(d)), GetPixBaseAddr(GetGWorldPixMap(s)), f.bytes);
        benchmark::ClobberMemory();
    });
}

// Collects each run's time per iteration, to print the ratios after.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(BM_Fast)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerPixel)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"1920/1080", "960/540"}) {
        const std::string s = size;
        const double fast = reporter.times["BM_Fast/" + s];
        const double literal = reporter.times["BM_PerPixel/" + s];
        const double copy = reporter.times["BM_Memcpy/" + s];
        if (fast > 0 && literal > 0 && copy > 0)
            std::printf("%-10s per-pixel / fast = %.2fx   fast / memcpy = %.2fx\n", size,
                        literal / fast, fast / copy);
    }
    benchmark::Shutdown();
    return 0;
}
