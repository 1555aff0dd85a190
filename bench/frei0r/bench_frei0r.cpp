// One 1080p frame through the frei0r filter as a host calls it (the module
// loaded with dlopen, f0r_update on BGRA frames), outside and inside a fade,
// against the bundle's effect on the same frame in the plug-in's own pixel
// order (PixelCMY) and memcpy of the same bytes, both on one thread; the
// filter runs on the threads of its own it takes for a frame this large
// (wall time). Frames rotate through a set larger than the caches.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "effect/pixeleffect.h"
#include "platform/QuickDraw.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr size_t kFrameWords = size_t(kWidth) * kHeight;
constexpr size_t kFrames = 32;  // 2 x 32 x 8 MiB in flight

struct Module {
    Module() {
        void* h = dlopen(ZOR_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "cannot load %s: %s\n", ZOR_FREI0R_MODULE, dlerror());
            std::exit(1);
        }
        construct = reinterpret_cast<decltype(construct)>(dlsym(h, "f0r_construct"));
        setParam = reinterpret_cast<decltype(setParam)>(dlsym(h, "f0r_set_param_value"));
        update = reinterpret_cast<decltype(update)>(dlsym(h, "f0r_update"));
    }
    f0r_instance_t (*construct)(unsigned, unsigned);
    void (*setParam)(f0r_instance_t, f0r_param_t, int);
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*);
};

Module& module() {
    static Module m;
    return m;
}

std::vector<std::vector<uint32_t>>& frames(bool outputs) {
    static std::vector<std::vector<uint32_t>> in, out;
    if (in.empty())
        for (size_t f = 0; f < kFrames; ++f) {
            in.emplace_back(kFrameWords);
            out.emplace_back(kFrameWords);
            auto* b = reinterpret_cast<uint8_t*>(in.back().data());
            for (size_t i = 0; i < kFrameWords * 4; ++i) b[i] = uint8_t(i * 7 + i / 7680 * 3 + f);
        }
    return outputs ? out : in;
}

// The filter with the demo's look: sliders 80, 30, 70, the middle of the
// frame; a fade of one second over a clip of ten when asked for.
void BM_Frei0r(benchmark::State& state, bool inFade) {
    f0r_instance_t inst = module().construct(kWidth, kHeight);
    // The fades and the duration are seconds / 10000.
    const double values[] = {0.8, 0.3, 0.7, 0.25, 0.75, 0.25, 0.75, 0.0001, 0.0001, 0.001};
    for (int i = 0; i < 10; ++i) {
        double v = values[i];
        module().setParam(inst, &v, i);
    }
    auto& in = frames(false);
    auto& out = frames(true);
    size_t f = 0;
    for (auto _ : state) {
        // 0.5 s is halfway into the fade-in, 5 s outside both fades.
        module().update(inst, inFade ? 0.5 : 5.0, in[f].data(), out[f].data());
        f = (f + 1) % kFrames;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrameWords * 8));
}

void BM_BundleEffect(benchmark::State& state) {
    const Rect bounds{0, 0, kHeight, kWidth};
    std::vector<GWorldPtr> src, dst;
    for (size_t f = 0; f < kFrames; ++f) {
        GWorldPtr s = nullptr, d = nullptr;
        NewGWorld(&s, 32, &bounds, nullptr, nullptr, 0);
        NewGWorld(&d, 32, &bounds, nullptr, nullptr, 0);
        std::memcpy(GetPixBaseAddr(GetGWorldPixMap(s)), frames(false)[f].data(), kFrameWords * 4);
        src.push_back(s);
        dst.push_back(d);
    }
    const Rect middle{270, 480, 810, 1440};
    size_t f = 0;
    for (auto _ : state) {
        PixelCMY(src[f], dst[f], middle, 130, 60, 140, true);
        f = (f + 1) % kFrames;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrameWords * 8));
    for (size_t i = 0; i < kFrames; ++i) {
        DisposeGWorld(src[i]);
        DisposeGWorld(dst[i]);
    }
}

void BM_Memcpy(benchmark::State& state) {
    auto& in = frames(false);
    auto& out = frames(true);
    size_t f = 0;
    for (auto _ : state) {
        std::memcpy(out[f].data(), in[f].data(), kFrameWords * 4);
        benchmark::ClobberMemory();
        f = (f + 1) % kFrames;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kFrameWords * 8));
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BundleEffect)->Unit(benchmark::kMillisecond);
// The filter splits the frame over threads of its own: wall time.
BENCHMARK_CAPTURE(BM_Frei0r, outside_fades, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Frei0r, in_fade, true)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double copy = reporter.times["BM_Memcpy"];
    std::printf("\n1920x1080, effect path %s\n", EffectPathName(CurrentEffectPath()));
    for (const char* name : {"BM_Memcpy", "BM_BundleEffect", "BM_Frei0r/outside_fades/real_time",
                             "BM_Frei0r/in_fade/real_time"}) {
        const double t = reporter.times[name];
        std::printf("%-36s %8.3f ms  (%5.2fx memcpy)\n", name, t, copy > 0 ? t / copy : 0);
    }
    benchmark::Shutdown();
    return 0;
}
