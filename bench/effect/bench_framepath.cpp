// The plug-in's frame path through the built bundle, on 1920x1080 frames,
// one thread: a frame outside the fades (fetch, effect, output, sound) and
// one inside a fade (with the unprocessed copy and hyhost's Blit), against
// memcpy of a frame and the bare effect over the whole frame in the same
// run. The host here hands out frames from a set larger than the caches and
// does nothing else, so what is timed is the plug-in's own work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "BenchImages.h"
#include "FakeHost.h"
#include "HYPlugin.h"
#include "RatioReporter.h"
#include "effect/pixeleffect.h"
#include "pixel_blend.h"
#include "platform/Memory.h"
#include "platform/QuickDraw.h"

namespace {

constexpr int16_t kWidth = 1920, kHeight = 1080;
constexpr size_t kBytesInFlight = 256u << 20;

// A host of frames made before the run: GetFrame hands the next one out.
struct QuickHost {
    std::vector<GWorldPtr> frames, outputs;
    size_t next = 0;
    HYPluginParams params{};
    HYPluginGetInfo info{};
    HY2PluginGetInfo info2{};
    HY3PluginGetInfo info3{};
    HYPluginFilterInfo filterInfo{{0.5f, 0.5f, 0.5f}, 0, 0};
    static QuickHost* current;

    QuickHost() {
        current = this;
        const size_t count =
            std::max<size_t>(4, kBytesInFlight / (2 * size_t(kWidth) * kHeight * 4));
        for (size_t i = 0; i < count; ++i) {
            frames.push_back(PatternedImage(kWidth, kHeight, int(i)));
            outputs.push_back(PatternedImage(kWidth, kHeight, int(i) + 99));
        }
        params.interfaceVersion = kHYPluginInterfaceVersion;
        params.procs = HYProcs{&newPtrClear,   &disposePtr,        &getFrame, &releaseFrame,
                               &getFilterInfo, &releaseFilterInfo, &blit,     &mixAudio};
        params.getInfo = &info;
        params.getInfo2 = &info2;
        params.getInfo3 = &info3;
        params.frameRect = Rect{0, 0, kHeight, kWidth};
        params.frameCount = 1000;
    }
    static Ptr newPtrClear(Size size) { return NewPtrClear(size); }
    static void disposePtr(Ptr p) { DisposePtr(p); }
    static HYPluginResult getFrame(HYPluginInstance, int32_t, GWorldPtr* image, int16_t, int16_t,
                                   HYRefDVQuality, int16_t* volume, HYFrameCookie* cookie) {
        QuickHost* h = current;
        *image = h->frames[h->next];
        if (volume) *volume = 256;
        *cookie = reinterpret_cast<HYFrameCookie>(1);
        return kPluginOK;
    }
    static HYPluginResult releaseFrame(HYPluginInstance, HYFrameCookie) { return kPluginOK; }
    static HYPluginResult getFilterInfo(HYPluginInstance, HYPluginFilterInfo** info) {
        *info = &current->filterInfo;
        return kPluginOK;
    }
    static void releaseFilterInfo(HYPluginInstance, HYPluginFilterInfo*) {}
    static HYPluginResult blit(PixMapHandle s, PixMapHandle d, const Rect* sr, const Rect* dr,
                               int16_t opacity) {
        BlendPixels(s, d, *sr, *dr, opacity);
        return kPluginOK;
    }
    static HYPluginResult mixAudio(HYPluginInstance, HYFrameCookie, int32_t) { return kPluginOK; }
};
QuickHost* QuickHost::current = nullptr;

QuickHost& host() {
    static QuickHost* h = [] {
        // The plug-in's settings from a folder of this run's own: the
        // defaults, never the user's.
        static const std::string prefs =
            (std::filesystem::temp_directory_path() / ("zor-bench-" + std::to_string(getpid())))
                .string();
        std::filesystem::create_directories(prefs);
        setenv("XDG_CONFIG_HOME", prefs.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(prefs); });
        return new QuickHost;
    }();
    return *h;
}

HYPluginEntryProc entry() {
    static HYPluginEntryProc e = [] {
        std::string why;
        HYPluginEntryProc found = LoadBuiltBundleEntry(&why);
        if (!found) std::fprintf(stderr, "cannot load the bundle: %s\n", why.c_str());
        return found;
    }();
    return e;
}

// renderFrame 500 of 1000: with a fade-in of the whole clip the opacity is 127.
void runFrames(benchmark::State& state, int32_t fadeIn) {
    QuickHost& h = host();
    HYPluginEntryProc main = entry();
    if (!main) {
        state.SkipWithError("no bundle");
        return;
    }
    h.filterInfo.fadeInFrames = fadeIn;
    h.params.selector = kPlugInitialize;
    main(0, &h.params);
    h.params.renderFrame = 500;
    h.params.selector = kPlugDoFrame;
    for (auto _ : state) {
        h.params.frame = h.outputs[h.next];
        if (main(0, &h.params) != kPluginOK) state.SkipWithError("a frame failed");
        h.next = (h.next + 1) % h.frames.size();
    }
    h.params.selector = kPlugTerminate;
    main(0, &h.params);
}

void BM_Frame(benchmark::State& state) { runFrames(state, 0); }
void BM_FadeFrame(benchmark::State& state) { runFrames(state, 1000); }

void BM_Effect(benchmark::State& state) {
    QuickHost& h = host();
    const Rect whole{0, 0, kHeight, kWidth};
    size_t i = 0;
    for (auto _ : state) {
        PixelCMY(h.frames[i], h.outputs[i], whole, 130, 60, 170, true);
        i = (i + 1) % h.frames.size();
    }
}

void BM_Memcpy(benchmark::State& state) {
    QuickHost& h = host();
    const size_t bytes = size_t(GetPixRowBytes(GetGWorldPixMap(h.frames[0]))) * kHeight;
    size_t i = 0;
    for (auto _ : state) {
        std::memcpy(GetPixBaseAddr(GetGWorldPixMap(h.outputs[i])),
                    GetPixBaseAddr(GetGWorldPixMap(h.frames[i])), bytes);
        benchmark::ClobberMemory();
        i = (i + 1) % h.frames.size();
    }
}

}  // namespace

BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FadeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Effect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double copy = reporter.times["BM_Memcpy"], effect = reporter.times["BM_Effect"];
    for (const char* name : {"BM_Frame", "BM_FadeFrame"}) {
        const double t = reporter.times[name];
        if (t > 0 && copy > 0 && effect > 0)
            std::printf("%-13s %.3f ms: %.2fx the memcpy, %.2fx the bare effect\n", name + 3, t,
                        t / copy, t / effect);
    }
    benchmark::Shutdown();
    return 0;
}
