// The fade in seconds against the bundle's fade in frames: for the frame
// rates and time bases hosts use, every frame of a clip gets the weight the
// bundle gives it, from times formed as FFmpeg forms them (milliseconds from
// a stream's time base) and as MLT and GStreamer do (seconds).
#include <gtest/gtest.h>

#include <cstdint>

#include "effect/fadeblend.h"
#include "fadetime.h"

namespace {

struct Rate {
    const char* name;
    int64_t tbNum, tbDen;  // the stream's time base
    int64_t ptsPerFrame;
};

TEST(FadeInSeconds, EveryFrameGetsTheBundlesWeight) {
    const Rate rates[] = {{"25", 1, 25, 1},
                          {"30 in MP4", 1, 15360, 512},
                          {"29.97", 1, 30000, 1001},
                          {"60", 1, 60, 1}};
    struct Fades {
        int32_t in, out, frames;
    } fades[] = {{10, 0, 100},  {0, 10, 100}, {15, 15, 60},    {30, 80, 100},
                 {150, 0, 100}, {1, 1, 7},    {250, 250, 3000}};
    for (const Rate& rate : rates) {
        // A frame's time as a stream carries it, and the frame rate.
        const double fps = double(rate.tbDen) / double(rate.tbNum * rate.ptsPerFrame);
        for (const Fades& f : fades) {
            int32_t in = f.in, out = f.out;
            ClampFadeFrames(in, out, f.frames);
            const double fadeIn = f.in / fps, fadeOut = f.out / fps, duration = f.frames / fps;
            for (int frame = 0; frame < f.frames; ++frame) {
                const int expected = FadeOpacity(in, out, frame, f.frames);
                const double tb = double(rate.tbNum) / double(rate.tbDen);
                const double ffmpegTime = double(frame * rate.ptsPerFrame) * tb * 1000 * 0.001;
                const double mltTime = frame / fps;
                ASSERT_EQ(FadeOpacityAtTime(ffmpegTime, fadeIn, fadeOut, duration), expected)
                    << rate.name << " fps, fades " << f.in << "/" << f.out << " of " << f.frames
                    << ", frame " << frame << " at " << ffmpegTime << " s (FFmpeg)";
                ASSERT_EQ(FadeOpacityAtTime(mltTime, fadeIn, fadeOut, duration), expected)
                    << rate.name << " fps, fades " << f.in << "/" << f.out << " of " << f.frames
                    << ", frame " << frame << " (seconds)";
            }
        }
    }
}

TEST(FadeInSeconds, NoDurationOrNoFadesMeansNoBlend) {
    EXPECT_EQ(FadeOpacityAtTime(0, 1, 1, 0), cNoBlend);
    EXPECT_EQ(FadeOpacityAtTime(0.5, 0, 0, 10), cNoBlend);
    EXPECT_EQ(FadeOpacityAtTime(0.5, -1, -1, 10), cNoBlend);
    // Before the clip's start and past its end the unprocessed frame is whole.
    EXPECT_EQ(FadeOpacityAtTime(-0.5, 1, 0, 10), 255);
    EXPECT_EQ(FadeOpacityAtTime(10.5, 0, 1, 10), 255);
    EXPECT_EQ(FadeOpacityAtTime(0.5, 1, 0, 10), 127);
}

}  // namespace
