// GetFrameIntoGW, white-box: the frame number, the copy into the caller's
// image, and who disposes of the delivered image.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeHost.h"
#include "TestImages.h"
#include "support/iMovieGlue.h"

namespace {

int32_t NoEntry(int32_t, HYPluginParams*) { return kPluginOK; }

GWorldPtr Image(int16_t w, int16_t h) { return NewTestImage(w, h); }

uint32_t PixelAt(GWorldPtr g, int h, int v) { return PixelWordAt(g, h, v); }

}  // namespace

TEST(PreviewFetch, CopiesTheHostFrameIntoTheImage) {
    FakeHost host(&NoEntry);
    host.params.startFrame = 300;
    GWorldPtr target = Image(40, 30);
    EXPECT_EQ(GetFrameIntoGW(target, &host.params, 12, 0), kPluginOK);
    ASSERT_EQ(host.framesRequested, std::vector<int32_t>{312});
    EXPECT_EQ(host.requestedSizes[0], Size(40) << 16 | 30);
    EXPECT_EQ(host.framesReleased, 1);
    GWorldPtr expected = Image(40, 30);
    FakeHost::PaintPattern(expected, 312);
    EXPECT_EQ(PixelAt(target, 17, 9), PixelAt(expected, 17, 9));
    DisposeGWorld(expected);

    host.params.startFrame = 0;
    EXPECT_EQ(GetFrameIntoGW(target, &host.params, -5, 1), -1);
    EXPECT_EQ(host.framesRequested.size(), 1u);

    host.getFrameResult = 9;
    EXPECT_EQ(GetFrameIntoGW(target, &host.params, 1, 1), 9);
    EXPECT_EQ(host.framesReleased, 1);  // nothing delivered, nothing released
    DisposeGWorld(target);
}

TEST(PreviewFetch, DisposesOfTheDeliveredImageOnlyWhenAsked) {
    FakeHost host(&NoEntry);
    GWorldPtr target = Image(20, 10);
    EXPECT_EQ(GetFrameIntoGW(target, &host.params, 0, 0), kPluginOK);  // the host disposes of it
    host.releaseFrameResult = 5;
    EXPECT_EQ(GetFrameIntoGW(target, &host.params, 1, 1), 5);  // the release's answer
    ASSERT_EQ(host.framesDelivered.size(), 2u);
    // The plug-in disposed of the second image itself; the host must not again
    // (the session's end sees it is gone).
    DisposeGWorld(target);
}
