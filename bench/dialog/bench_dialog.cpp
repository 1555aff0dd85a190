// One live step of the cyan slider in the HD settings window, as a drag
// makes it at every mouse move: the value into the configuration and its
// label, the rendered reference image rebuilt, the whole 960 x 540 preview
// rendered anew and the clip control redrawn into the window's port. Timed
// headless (the step the plug-in does), and in an SDL window with the step
// shown on the screen when there is a display (xvfb-run -a bench_dialog).
// Its preview part alone, and as references in the same run the effect
// alone and memcpy of the frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ToolkitImpl.h"
#include "dialog/clipCTRL.h"
#include "dialog/colorCTRL.h"
#include "dialog/configdlghandler.h"
#include "dialog/dlgUtils.h"
#include "dialog/pictCTRL.h"
#include "dialog/sliderHandlers.h"
#include "effect/DataHandling.h"
#include "platform/Backend.h"
#include "platform/CoreFoundation.h"
#include "platform/Memory.h"
#include "support/carbonmacros.h"

namespace {

constexpr Rect kHDFrame{0, 0, 540, 960};
// The effect rectangle: the middle quarter of the frame.
constexpr relRect kEffectRect{0.25, 0.75, 0.25, 0.75};

// The built bundle beside this program, for the window's layout.
bool registerBundle() {
    const std::string path =
        (std::filesystem::canonical("/proc/self/exe").parent_path() / "Zorvane.bundle").string();
    CFStringRef pathString =
        CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, pathString, kCFURLPOSIXPathStyle, true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    CFRelease(pathString);
    if (!bundle)
        std::fprintf(stderr, "bench_dialog: cannot open %s: %s\n", path.c_str(),
                     CFBundleLastError());
    return bundle != nullptr;
}

GWorldPtr newFrame() {
    GWorldPtr gw = nullptr;
    NewGWorld(&gw, 32, &kHDFrame, nullptr, nullptr, 0);
    return gw;
}

// A frame with colour everywhere, so that no pixel is a shortcut.
void paintFrame(GWorldPtr gw) {
    PixMapHandle pm = GetGWorldPixMap(gw);
    auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
    for (int v = 0; v < kHDFrame.bottom; ++v)
        for (int h = 0; h < kHDFrame.right; ++h) {
            uint8_t* p = base + v * GetPixRowBytes(pm) + h * 4;
            p[0] = 255;
            p[1] = uint8_t(h ^ v);
            p[2] = uint8_t(h * 3 + v);
            p[3] = uint8_t(v * 5);
        }
}

// The HD settings window open as the custom button leaves it before its
// modal loop: workspace filled, classes registered, window set up, shown.
class OpenWindow {
public:
    explicit OpenWindow(const ToolkitBackendOptions& backend) {
        std::string error;
        if (!StartToolkitBackend(backend, &error)) {
            error_ = error;
            return;
        }
        config_ = reinterpret_cast<pluginDataPtr>(NewPtrClear(sizeof(pluginDataRec)));
        ResetConfig(config_, true);
        config_->mediaType = cMediaHD;
        config_->startRel = kEffectRect;
        source_ = newFrame();
        processed_ = newFrame();
        paintFrame(source_);
        workSpace_.theConfig = config_;
        workSpace_.sourceClip = source_;
        workSpace_.theFXClip = processed_;
        workSpace_.activeRel = 1;
        CallWorkSpaceEffect(workSpace_);
        RegisterColorBox();
        RegisterClipCtrl();
        RegisterPictureControl();
        window_ = OpenNibWindowFromCFBundle(cPluginBundleID, "zor", "configHD");
        AttachWorkSpace(window_, &workSpace_);
        SetupDialog(window_, config_);
        ShowWindow(window_);
        SetPortWindowPort(window_);
        toolkit::PresentDirtyWindows();
        slider_ = workSpace_.sliders[1];
    }
    ~OpenWindow() {
        if (!error_.empty()) return;
        DisposeWindow(window_);
        UnregisterClipCtrl();
        UnregisterColorBox();
        UnregisterPictureControl();
        DisposeGWorld(source_);
        DisposeGWorld(processed_);
        DisposePtr(reinterpret_cast<Ptr>(config_));
        StopToolkitBackend();
    }
    const std::string& Error() const { return error_; }
    pluginWorkSpace& WorkSpace() { return workSpace_; }

    // One step of a drag of the cyan slider: the platform sets the value
    // and calls the live action.
    void Step(int32_t value) {
        SetControl32BitValue(slider_, value);
        Slider1Action(slider_, kControlIndicatorPart);
    }

private:
    std::string error_;
    pluginDataPtr config_ = nullptr;
    GWorldPtr source_ = nullptr, processed_ = nullptr;
    pluginWorkSpace workSpace_{};
    WindowRef window_ = nullptr;
    ControlRef slider_ = nullptr;
};

// Values a drag passes through, back and forth, each one a change.
int32_t dragValue(int64_t step) { return 20 + int32_t(step % 60); }

void BM_SliderStepHD(benchmark::State& state) {
    OpenWindow window(ToolkitBackendOptions{});
    if (!window.Error().empty()) return state.SkipWithError(window.Error().c_str());
    int64_t step = 0;
    for (auto _ : state) window.Step(dragValue(step++));
}

void BM_SliderStepHDShownInSDLWindow(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return state.SkipWithError(
            "no display: run under xvfb-run -a to time the step shown in an SDL window");
    ToolkitBackendOptions backend;
    backend.ui = "window";
    OpenWindow window(backend);
    if (!window.Error().empty()) return state.SkipWithError(window.Error().c_str());
    int64_t step = 0;
    for (auto _ : state) {
        window.Step(dragValue(step++));
        toolkit::
            PresentDirtyWindows();  // what the window backend does before it waits for the mouse
    }
}

// The preview part of the step alone: the effect and the clip control's
// redraw, without the slider, its label and the reference image.
void BM_PreviewRedrawHD(benchmark::State& state) {
    OpenWindow window(ToolkitBackendOptions{});
    if (!window.Error().empty()) return state.SkipWithError(window.Error().c_str());
    for (auto _ : state) ReRenderAndBlit(window.WorkSpace());
}

// The effect alone over the HD preview: the part of the step that must
// touch every pixel.
void BM_PreviewEffectHD(benchmark::State& state) {
    pluginDataRec config{};
    ResetConfig(&config, true);
    config.sliders[1] = 80;
    config.startRel = kEffectRect;
    GWorldPtr source = newFrame(), processed = newFrame();
    paintFrame(source);
    pluginWorkSpace workSpace{};
    workSpace.theConfig = &config;
    workSpace.sourceClip = source;
    workSpace.theFXClip = processed;
    for (auto _ : state) CallWorkSpaceEffect(workSpace);
    DisposeGWorld(source);
    DisposeGWorld(processed);
}

// The least any step that reads the frame and writes the preview costs.
void BM_MemcpyFrameHD(benchmark::State& state) {
    GWorldPtr source = newFrame(), processed = newFrame();
    paintFrame(source);
    PixMapHandle s = GetGWorldPixMap(source), d = GetGWorldPixMap(processed);
    const size_t bytes = size_t(GetPixRowBytes(s)) * kHDFrame.bottom;
    for (auto _ : state) {
        std::memcpy(GetPixBaseAddr(d), GetPixBaseAddr(s), bytes);
        benchmark::ClobberMemory();
    }
    DisposeGWorld(source);
    DisposeGWorld(processed);
}

BENCHMARK(BM_SliderStepHD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderStepHDShownInSDLWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewRedrawHD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewEffectHD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFrameHD)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!registerBundle()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
