// The encoder's 4:2:0 pictures from the plug-in's ARGB frames at 1080p, one
// thread: hyhost's own converter against libswscale doing the same
// conversion (bicubic, one slice thread) and against memcpy of the frame.
// Frames rotate through a set larger than the caches, as in a render.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>
#include <vector>

#include "RatioReporter.h"
#include "yuv420_from_argb.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
// The set holds as many whole frames as fit: 268435456 / (1920 * 1080 * 4) = 32.36, so 32 of them.
constexpr size_t kBytesInFlight = 256u << 20;

struct Frames {
    std::vector<AVFrame*> argb;
    // One output picture serves both converters, each iteration overwriting the last.
    AVFrame* yuv = nullptr;
};

AVFrame* NewPicture(AVPixelFormat format) {
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = kWidth;
    f->height = kHeight;
    if (av_frame_get_buffer(f, 64) < 0) std::abort();
    return f;
}

Frames& TheFrames() {
    // Built once, on the first call, and shared by the benchmarks after that. Each of them calls
    // this before its timed loop, so filling the frames is not measured.
    static Frames frames = [] {
        Frames f;
        uint32_t noise = 7;
        const size_t count = kBytesInFlight / (size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < count; ++i) {
            AVFrame* p = NewPicture(AV_PIX_FMT_ARGB);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth * 4; ++x) {
                    noise = noise * 1664525u + 1013904223u;  // a ramp with a little noise
                    // The four bytes of a pixel share x / 4 and differ only by the noise, 0 to 7
                    // from its top three bits. The sum wraps at 256: pixel 250 in row 10 with
                    // noise 3 gives 263, stored as 7.
                    p->data[0][y * p->linesize[0] + x] = uint8_t(x / 4 + y + int(noise >> 29));
                }
            f.argb.push_back(p);
        }
        f.yuv = NewPicture(AV_PIX_FMT_YUV420P);
        return f;
    }();
    return frames;
}

void BM_OwnYuv420(benchmark::State& state) {
    Frames& f = TheFrames();
    Yuv420FromARGB converter;
    // Done once outside the loop, so that only Convert is timed, as the context is for libswscale
    // below.
    converter.Prepare(kWidth, kHeight);
    size_t i = 0;
    for (auto _ : state) {
        const AVFrame* src = f.argb[i];
        converter.Convert(src->data[0], src->linesize[0], f.yuv->data, f.yuv->linesize);
        benchmark::ClobberMemory();
        i = (i + 1) % f.argb.size();
    }
}

void BM_SwscaleYuv420(benchmark::State& state) {
    Frames& f = TheFrames();
    SwsContext* context =
        sws_getContext(kWidth, kHeight, AV_PIX_FMT_ARGB, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                       SWS_BICUBIC, nullptr, nullptr, nullptr);
    size_t i = 0;
    for (auto _ : state) {
        const AVFrame* src = f.argb[i];
        sws_scale(context, src->data, src->linesize, 0, kHeight, f.yuv->data, f.yuv->linesize);
        benchmark::ClobberMemory();
        i = (i + 1) % f.argb.size();
    }
    sws_freeContext(context);
}

void BM_MemcpyFrame(benchmark::State& state) {
    Frames& f = TheFrames();
    // The vector zeroes its bytes here, so the first touch of its memory stays out of the timing.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    size_t i = 0;
    for (auto _ : state) {
        // One flat copy needs rows without padding. A row is 7680 bytes, already a multiple of the
        // 64 asked for in NewPicture; a width that is not would leave gaps and cut off the last
        // rows.
        std::memcpy(out.data(), f.argb[i]->data[0], out.size());
        benchmark::ClobberMemory();
        i = (i + 1) % f.argb.size();
    }
}

// main looks the times up by these function names, so a rename has to be made there too.
BENCHMARK(BM_OwnYuv420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwscaleYuv420)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& t = reporter.times;
    // A --benchmark_filter that leaves one of the three out skips the summary, since the ratios
    // need them all. A ratio below 1 means the own converter took less time.
    if (t.count("BM_OwnYuv420") && t.count("BM_SwscaleYuv420") && t.count("BM_MemcpyFrame"))
        std::printf(
            "own 4:2:0 conversion: %.2f ms a 1080p frame, %.2fx libswscale's time, "
            "%.2fx memcpy's\n",
            t["BM_OwnYuv420"], t["BM_OwnYuv420"] / t["BM_SwscaleYuv420"],
            t["BM_OwnYuv420"] / t["BM_MemcpyFrame"]);
    return 0;
}
