// A preview redraw as the clip control does it at every mouse step: a
// 960 x 540 frame scaled into a 360 x 240 control of a window's port, the
// effect rectangle framed in red inside a clip, four black-white-black
// handles in srcOr, a black border. Timed against memcpy of the frame's
// bytes (the least any redraw that reads the frame costs) and against the
// same-size copy of the control's pixels. Also: an image drawn into a
// picture control through a drawing context.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "PortImpl.h"
#include "platform/CGContext.h"
#include "platform/QuickDraw.h"

namespace {

constexpr Rect kFrameBounds{0, 0, 540, 960};
constexpr Rect kWindowBounds{0, 0, 420, 640};
constexpr Rect kPreview{20, 20, 260, 380};  // 360 x 240
constexpr RGBColor kBlack{0, 0, 0}, kWhite{65535, 65535, 65535}, kRed{65535, 0, 0};

struct Scene {
    Scene() {
        NewGWorld(&frame, 32, &kFrameBounds, nullptr, nullptr, 0);
        PixMapHandle pm = GetGWorldPixMap(frame);
        auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
        for (int v = 0; v < 540; ++v)
            for (int h = 0; h < 960; ++h) {
                uint8_t* p = base + v * GetPixRowBytes(pm) + h * 4;
                p[0] = 255;
                p[1] = uint8_t(h ^ v);
                p[2] = uint8_t(h * 3 + v);
                p[3] = uint8_t(v * 5);
            }
        window = platform::NewPortForPixels(kWindowBounds, false);
    }
    ~Scene() {
        DisposeGWorld(frame);
        platform::DisposePort(window);
    }
    GWorldPtr frame = nullptr;
    CGrafPtr window = nullptr;
};

Scene& scene() {
    static Scene s;
    return s;
}

void drawHandles(const Rect& r) {
    PenMode(srcOr);
    const Point corners[4] = {
        {r.top, r.left}, {r.top, r.right}, {r.bottom, r.left}, {r.bottom, r.right}};
    for (const Point& c : corners) {
        Rect square{int16_t(c.v - 6), int16_t(c.h - 6), int16_t(c.v + 6), int16_t(c.h + 6)};
        const RGBColor* rings[3] = {&kBlack, &kWhite, &kBlack};
        for (const RGBColor* ring : rings) {
            RGBForeColor(ring);
            FrameOval(&square);
            InsetRect(&square, 1, 1);
        }
    }
    PenNormal();
}

void BM_PreviewRedraw(benchmark::State& state) {
    Scene& s = scene();
    SetGWorld(s.window, nullptr);
    const Rect effect{60, 90, 200, 300};
    Rect whole;
    GetPortBounds(s.window, &whole);
    for (auto _ : state) {
        RGBBackColor(&kWhite);
        RGBForeColor(&kBlack);
        CopyBits(GetPortBitMapForCopyBits(s.frame), GetPortBitMapForCopyBits(s.window),
                 &kFrameBounds, &kPreview, srcCopy, nullptr);
        ClipRect(&kPreview);
        RGBForeColor(&kRed);
        FrameRect(&effect);
        drawHandles(effect);
        ClipRect(&whole);
        RGBForeColor(&kBlack);
        FrameRect(&kPreview);
        benchmark::ClobberMemory();
    }
    SetGWorld(nullptr, nullptr);
}
BENCHMARK(BM_PreviewRedraw)->Unit(benchmark::kMicrosecond);

// Just the scaled copy, the bulk of a redraw.
void BM_ScaledCopyOnly(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        CopyBits(GetPortBitMapForCopyBits(s.frame), GetPortBitMapForCopyBits(s.window),
                 &kFrameBounds, &kPreview, srcCopy, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaledCopyOnly)->Unit(benchmark::kMicrosecond);

// Reference: reading the frame's bytes once.
void BM_ReferenceMemcpyOfTheFrame(benchmark::State& state) {
    Scene& s = scene();
    PixMapHandle pm = GetGWorldPixMap(s.frame);
    const size_t bytes = size_t(GetPixRowBytes(pm)) * 540;
    std::vector<char> out(bytes);
    for (auto _ : state) {
        std::memcpy(out.data(), GetPixBaseAddr(pm), bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceMemcpyOfTheFrame)->Unit(benchmark::kMicrosecond);

// Reference: a same-size copy of the control's pixels (no scaling).
void BM_ReferenceSameSizeCopy(benchmark::State& state) {
    Scene& s = scene();
    const Rect src{0, 0, 240, 360};
    for (auto _ : state) {
        CopyBits(GetPortBitMapForCopyBits(s.frame), GetPortBitMapForCopyBits(s.window), &src,
                 &kPreview, srcCopy, nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ReferenceSameSizeCopy)->Unit(benchmark::kMicrosecond);

// A 720 x 480 image into a 360 x 240 picture control through a context.
void BM_ImageIntoPictureControl(benchmark::State& state) {
    Scene& s = scene();
    std::vector<uint8_t> px(720 * 480 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = i % 4 ? uint8_t(i * 7) : 255;  // opaque
    CGImageRef image = PlatformCreateImageFromPixels(px.data(), 720, 480, 720 * 4);
    for (auto _ : state) {
        CGContextRef ctx = nullptr;
        QDBeginCGContext(s.window, &ctx);
        CGContextDrawImage(ctx, CGRectMake(20, 160, 360, 240), image);
        QDEndCGContext(s.window, &ctx);
        benchmark::ClobberMemory();
    }
    CGImageRelease(image);
}
BENCHMARK(BM_ImageIntoPictureControl)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
