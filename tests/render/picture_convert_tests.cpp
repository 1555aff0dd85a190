// The plug-in's pictures from a YUV clip: libswscale's BGRA picture of the
// whole frame with each pixel's bytes turned round, whatever the source's
// layout and size (the converter makes them a band of rows at a time). And
// the encoder's 4:2:0 pictures from the plug-in's: libswscale's bicubic
// ones, byte for byte, whether hyhost's own converter or libswscale makes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "conversion_path.h"
#include "picture_convert.h"
#include "support/cpudispatch.h"
#include "video_testing.h"
#include "yuv420_from_argb.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// A picture with its planes allocated (padded, as libswscale's vector code wants).
AVFrame* NewPicture(AVPixelFormat format, int width, int height) {
    AVFrame* f = av_frame_alloc();
    f->format = format;
    f->width = width;
    f->height = height;
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
    return f;
}

AVFrame* RandomPicture(AVPixelFormat format, int width, int height, std::mt19937& random) {
    AVFrame* f = NewPicture(format, width, height);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        const bool chroma =
            d->nb_components > 2 && (d->comp[1].plane == p || d->comp[2].plane == p);
        const int rows = chroma ? AV_CEIL_RSHIFT(height, d->log2_chroma_h) : height;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < f->linesize[p]; ++x)
                f->data[p][ptrdiff_t(y) * f->linesize[p] + x] = uint8_t(random());
    }
    return f;
}

// What the plug-in is meant to get: the whole frame through libswscale to
// BGRA as FFmpeg's tools make it, then each pixel's bytes reversed.
std::vector<uint8_t> Expected(const AVFrame* src) {
    SwsContext* c = sws_alloc_context();
    av_opt_set_int(c, "srcw", src->width, 0);
    av_opt_set_int(c, "srch", src->height, 0);
    av_opt_set_int(c, "src_format", src->format, 0);
    av_opt_set_int(c, "dstw", src->width, 0);
    av_opt_set_int(c, "dsth", src->height, 0);
    av_opt_set_int(c, "dst_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(c, "sws_flags", SWS_BILINEAR, 0);
    EXPECT_GE(sws_init_context(c, nullptr, nullptr), 0);
    AVFrame* out = NewPicture(AV_PIX_FMT_BGRA, src->width, src->height);
    sws_scale(c, src->data, src->linesize, 0, src->height, out->data, out->linesize);
    sws_freeContext(c);
    std::vector<uint8_t> argb;
    for (int y = 0; y < src->height; ++y) {
        const uint8_t* row = out->data[0] + ptrdiff_t(y) * out->linesize[0];
        for (int x = 0; x < src->width * 4; x += 4)
            argb.insert(argb.end(), {row[x + 3], row[x + 2], row[x + 1], row[x]});
    }
    av_frame_free(&out);
    return argb;
}

TEST(PictureConvert, PluginPicturesAreTheWholeFramesBGRATurnedRoundForEveryLayout) {
    struct Case {
        AVPixelFormat format;
        int width, height;
    };
    // Heights off the band size, odd sizes, chroma halved, quartered and
    // whole, interleaved chroma, ten bits, an alpha plane, packed and grey.
    const Case cases[] = {
        {AV_PIX_FMT_YUV420P, 64, 48},
        {AV_PIX_FMT_YUV420P, 33, 37},
        {AV_PIX_FMT_YUVJ420P, 40, 30},
        {AV_PIX_FMT_YUV422P, 50, 35},
        {AV_PIX_FMT_YUV444P, 31, 17},
        {AV_PIX_FMT_YUV410P, 36, 42},
        {AV_PIX_FMT_NV12, 48, 34},
        {AV_PIX_FMT_YUV420P10LE, 42, 50},
        {AV_PIX_FMT_YUVA420P, 32, 40},
        {AV_PIX_FMT_YUYV422, 38, 33},
        {AV_PIX_FMT_GRAY8, 30, 19},
        {AV_PIX_FMT_YUV420P, 1920, 1080},
        // Large enough to be cut into units of rows converted at once.
        {AV_PIX_FMT_YUV422P, 640, 482},
        {AV_PIX_FMT_NV12, 1280, 720},
        {AV_PIX_FMT_YUV420P10LE, 640, 400},
        {AV_PIX_FMT_YUYV422, 642, 480},
        {AV_PIX_FMT_YUV444P, 500, 300},
        {AV_PIX_FMT_YUV420P, 1278, 718},
    };
    std::mt19937 random(7);
    // Each way of turning the bytes round the processor has, the portable one last.
    for (const bool portable : {false, true}) {
        if (!UsePortablePictureSwapForTests(portable)) {
            std::printf(
                "the processor has no vector byte shuffle: only the portable turn is tested\n");
            continue;
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(portable ? "portable " : "vector ") +
                         av_get_pix_fmt_name(c.format) + " " + std::to_string(c.width) + "x" +
                         std::to_string(c.height));
            AVFrame* src = RandomPicture(c.format, c.width, c.height, random);
            AVFrame* dst = NewPicture(AV_PIX_FMT_ARGB, c.width, c.height);
            PictureConverter converter;
            // Twice: the second picture goes through the context the first set up.
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(converter.Convert(src, dst));
                const std::vector<uint8_t> want = Expected(src);
                int wrongRows = 0;
                for (int y = 0; y < c.height; ++y)
                    wrongRows += std::memcmp(dst->data[0] + ptrdiff_t(y) * dst->linesize[0],
                                             want.data() + size_t(y) * size_t(c.width) * 4,
                                             size_t(c.width) * 4) != 0;
                EXPECT_EQ(wrongRows, 0) << "round " << round;
                av_frame_free(&src);
                src = RandomPicture(c.format, c.width, c.height, random);
            }
            av_frame_free(&src);
            av_frame_free(&dst);
        }
    }
    UsePortablePictureSwapForTests(false);
}

// What the encoder is meant to get from an ARGB picture: libswscale's
// bicubic 4:2:0 picture of it, as FFmpeg's tools make it.
AVFrame* ExpectedYuv420(const AVFrame* argb) {
    SwsContext* c =
        sws_getContext(argb->width, argb->height, AV_PIX_FMT_ARGB, argb->width, argb->height,
                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    AVFrame* out = NewPicture(AV_PIX_FMT_YUV420P, argb->width, argb->height);
    EXPECT_GE(sws_scale_frame(c, out, argb), 0);
    sws_freeContext(c);
    return out;
}

// Rows of the three planes that differ.
int DifferingRows(const AVFrame* a, const AVFrame* b) {
    int rows = 0;
    for (int p = 0; p < 3; ++p) {
        const int width = p ? a->width / 2 : a->width, height = p ? a->height / 2 : a->height;
        for (int y = 0; y < height; ++y)
            rows += std::memcmp(a->data[p] + ptrdiff_t(y) * a->linesize[p],
                                b->data[p] + ptrdiff_t(y) * b->linesize[p], size_t(width)) != 0;
    }
    return rows;
}

// Noise, or smooth ramps with the extremes in them (black, white, pure
// colours) where rounding at the ends of the range shows.
AVFrame* TestARGB(int width, int height, bool noise, std::mt19937& random) {
    AVFrame* f = NewPicture(AV_PIX_FMT_ARGB, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = f->data[0] + ptrdiff_t(y) * f->linesize[0] + x * 4;
            for (int c = 0; c < 4; ++c) {
                const int ramp =
                    (x * 255 / std::max(1, width - 1) + y * (c + 1) * 97 + c * 64) % 512;
                px[c] = noise ? uint8_t(random()) : uint8_t(ramp < 256 ? ramp : 511 - ramp);
            }
            if (!noise && (x + y) % 7 == 0) std::memset(px + 1, (x / 7) % 2 ? 255 : 0, 3);
        }
    return f;
}

TEST(PictureConvert, EncoderPicturesAreLibswscalesBicubicOnesOnEitherRoad) {
    // Even sizes from the smallest on, ones off the vector step, and video sizes.
    const int sizes[][2] = {{2, 2},   {4, 6},     {34, 10},    {102, 10},
                            {64, 48}, {718, 404}, {1920, 1080}};
    std::mt19937 random(11);
    for (const bool allowed : {true, false}) {
        AllowOwnYuv420ForTests(allowed);
        for (const auto& size : sizes)
            for (const bool noise : {true, false}) {
                SCOPED_TRACE(std::string(allowed ? "own converter allowed " : "libswscale only ") +
                             std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                             (noise ? " noise" : " ramps"));
                AVFrame* src = TestARGB(size[0], size[1], noise, random);
                AVFrame* want = ExpectedYuv420(src);
                AVFrame* got = NewPicture(AV_PIX_FMT_YUV420P, size[0], size[1]);
                PictureConverter converter(PictureConverter::For::Encoder);
                ASSERT_TRUE(converter.Convert(src, got));
                EXPECT_EQ(DifferingRows(want, got), 0);
#if defined(__x86_64__)
                // libswscale's x86 road is the one the own converter follows.
                EXPECT_EQ(converter.UsesOwnYuv420(), allowed && FastConversionPaths());
#endif
                av_frame_free(&src);
                av_frame_free(&want);
                av_frame_free(&got);
            }
    }
    AllowOwnYuv420ForTests(true);
}

TEST(PictureConvert, OwnYuv420InBandsOfRowsIsTheWholePicture) {
    std::mt19937 random(3);
    AVFrame* src = TestARGB(640, 360, true, random);
    AVFrame* want = ExpectedYuv420(src);
    AVFrame* got = NewPicture(AV_PIX_FMT_YUV420P, 640, 360);
    Yuv420FromARGB converter;
    ASSERT_TRUE(converter.Prepare(640, 360));
    // Bands of uneven heights, the last first: each makes its own rows only.
    const int cuts[] = {0, 1, 7, 90, 91, 180};
    for (int i = 4; i >= 0; --i)
        converter.Convert(src->data[0], src->linesize[0], got->data, got->linesize, cuts[i],
                          cuts[i + 1]);
#if defined(__x86_64__)
    EXPECT_EQ(DifferingRows(want, got), 0);
#endif
    for (const auto& size : {std::pair{3, 4}, std::pair{4, 3}, std::pair{0, 2}, std::pair{2, 0}})
        EXPECT_FALSE(converter.Prepare(size.first, size.second))
            << size.first << "x" << size.second;
    av_frame_free(&src);
    av_frame_free(&want);
    av_frame_free(&got);
}

#if defined(__x86_64__)
// The AVX2 row steps give the portable steps' bytes at widths on and off
// their vector step (16 pixels, 32 colour values), on noise and at the
// extremes, with the weights of a real filter and with extreme ones.
TEST(PictureConvert, OwnYuv420VectorStepsAreThePortableOnes) {
    if (!CpuRunsPath(kCpuPathAVX2)) GTEST_SKIP() << "no AVX2";
    using namespace yuv420_detail;
    std::mt19937 random(5);
    for (const int width : {2, 16, 18, 62, 64, 66, 98, 1920}) {
        SCOPED_TRACE(width);
        const size_t n = size_t(width), half = n / 2;
        std::vector<uint32_t> argb(n);
        for (uint32_t& p : argb) p = uint32_t(random());
        argb[0] = 0xFFFFFFFF;
        argb[n - 1] = 0;
        std::vector<uint8_t> lumaA(n), lumaB(n);
        std::vector<int16_t> colourA(2 * half), colourB(2 * half);
        rowPassPortable(argb.data(), width, 0, lumaA.data(), colourA.data(), colourA.data() + half);
        rowPassAVX2(argb.data(), width, lumaB.data(), colourB.data(), colourB.data() + half);
        EXPECT_EQ(lumaA, lumaB);
        EXPECT_EQ(colourA, colourB);

        constexpr int kTaps = 8;
        std::vector<std::vector<int16_t>> rows(kTaps, std::vector<int16_t>(n));
        const int16_t* rowPointers[kTaps];
        for (int k = 0; k < kTaps; ++k) {
            for (int16_t& value : rows[size_t(k)]) value = int16_t(random() % 32768);
            rowPointers[k] = rows[size_t(k)].data();
        }
        const int16_t real[kTaps] = {-36, -115, 403, 1796, 1796, 403, -115, -36};
        const int16_t extreme[kTaps] = {4096, -4096, 4096, 0, 0, 4096, -4096, 0};
        for (const int16_t* weights : {real, extreme}) {
            std::vector<uint8_t> outA(n), outB(n);
            verticalPortable(rowPointers, weights, kTaps, width, outA.data());
            verticalAVX2(rowPointers, weights, kTaps, width, outB.data());
            EXPECT_EQ(outA, outB);
        }
    }
}
#endif

}  // namespace
