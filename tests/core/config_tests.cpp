// The configuration record: defaults, copies for renders, the dialog's
// rectangle access, and the fatal paths.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog/dlgUtils.h"
#include "effect/DataHandling.h"
#include "host/effectBridge.h"
#include "platform/CGImage.h"
#include "platform/Memory.h"
#include "platform/Process.h"
#include "platform/Testing.h"

namespace {

// Asks the plug-in for its record size and gets a zero-filled block of that size, so image
// pointers start out null. The caller owns the block and must give it back with DisposePtr.
pluginDataPtr newConfig() {
    uint32_t size = 0;
    pGetConfigSize(size);
    return reinterpret_cast<pluginDataPtr>(NewPtrClear(Size(size)));
}

// Builds a 2 x 2 image with 8 bytes per row (two pixels of 4 bytes). The caller owns the returned
// reference and must release it.
CGImageRef anImage() {
    const uint32_t pixels[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    return PlatformCreateImageFromPixels(pixels, 2, 2, 8);
}

}  // namespace

TEST(Config, DefaultsLeaveFramesUnchanged) {
    pluginDataPtr c = newConfig();
    // Set to something other than zero before the reset; in a cleared block, a field that was
    // skipped and one that was set to zero would look the same.
    c->frameEndColor = RGBColor{1, 2, 3};
    ResetConfig(c, true);
    EXPECT_EQ(c->startRel.left, 0.0);
    EXPECT_EQ(c->startRel.right, 1.0);
    EXPECT_EQ(c->startRel.top, 0.0);
    EXPECT_EQ(c->startRel.bottom, 1.0);
    EXPECT_EQ(std::memcmp(&c->endRel, &c->startRel, sizeof(relRect)), 0);
    // The slots in use are 1 to 6, not 0 to 5. ORing the three channels gives 0 only when each of
    // them is 0.
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(c->sliders[n], n <= 3 ? 50 : 0);
        EXPECT_EQ(c->colors[n].red | c->colors[n].green | c->colors[n].blue, 0);
    }
    EXPECT_EQ(c->frameStartColor.red, 65535);
    EXPECT_EQ(c->frameStartColor.green, 0);
    EXPECT_EQ(c->frameEndColor.red, 1);  // not touched by a reset
    EXPECT_EQ(c->mediaType, 1);
    EXPECT_FALSE(c->keepProps);
    EXPECT_FALSE(c->sync);
    EXPECT_TRUE(c->outside);
    EXPECT_FALSE(c->clipActive);
    EXPECT_EQ(c->theRendered, nullptr);
    DisposePtr(reinterpret_cast<Ptr>(c));
}

TEST(Config, PartialResetKeepsTheImagesAndSetsNTSC) {
    pluginDataPtr c = newConfig();
    CGImageRef image = anImage();
    c->theRendered = image;
    c->mediaType = 3;
    c->sliders[2] = 90;
    // With false, the image pointer must survive while the settings around it go back to their
    // defaults: the format from 3 to 1, the second slider from 90 to 50.
    ResetConfig(c, false);
    EXPECT_EQ(c->theRendered, image);
    EXPECT_EQ(c->mediaType, 1);
    EXPECT_EQ(c->sliders[2], 50);
    CGImageRelease(image);
    DisposePtr(reinterpret_cast<Ptr>(c));
}

TEST(Config, RenderCopiesOwnTheirImageAndNeverTheOriginal) {
    pluginDataPtr source = newConfig(), copy = newConfig();
    ResetConfig(source, true);
    source->sliders[1] = 77;
    source->theOriginalImage = anImage();
    source->theRendered = anImage();
    // Taken once both source images exist, so the count covers them and not yet anything the copy
    // holds.
    const int64_t before = PlatformLiveImageCount();

    pCopyConfig(source, copy);
    EXPECT_EQ(copy->sliders[1], 77);
    EXPECT_EQ(copy->theOriginalImage, nullptr);
    ASSERT_NE(copy->theRendered, nullptr);
    // Releasing the source's image first is what proves ownership: a copy that had merely borrowed
    // the pointer would now read a dead image.
    CGImageRelease(source->theRendered);  // the source replaces its image ...
    source->theRendered = nullptr;
    EXPECT_EQ(CGImageGetWidth(copy->theRendered), 2u);  // ... the copy keeps its own
    pUncopyConfig(copy);
    // One image fewer than before, the one the source gave up. Had pUncopyConfig left the copy's
    // image alive, the count would still equal the earlier one.
    EXPECT_EQ(PlatformLiveImageCount(), before - 1);

    // Either argument may be null. Reaching the next lines is the check, since a fatal assertion
    // would end the process here.
    pCopyConfig(nullptr, copy);  // nil: nothing happens
    pCopyConfig(source, nullptr);
    EXPECT_EQ(GetMediaFormat(nullptr), 1);
    // A stored format comes back as it is, even 7; only a missing record falls back to 1.
    source->mediaType = 7;
    EXPECT_EQ(GetMediaFormat(source), 7);

    // The rendered image was released and cleared above, so the original is the last image the
    // source still owns.
    CGImageRelease(source->theOriginalImage);
    DisposePtr(reinterpret_cast<Ptr>(source));
    DisposePtr(reinterpret_cast<Ptr>(copy));
}

TEST(ConfigDeath, BlocksOfDifferentSizesEndTheProcess) {
    // The block runs in a child process, so what it allocates goes away with that child and needs
    // no disposal. Sixteen bytes is simply a size other than the record's.
    EXPECT_EXIT(
        {
            pluginDataPtr source = newConfig();
            Ptr small = NewPtrClear(16);
            pCopyConfig(source, small);
        },
        testing::ExitedWithCode(kExitToShellStatus),
        "Non-Matching Blocks.*The Size of Source and Dest do not match");
}

TEST(ConfigDeath, NilConfigurationsAreFatal) {
    EXPECT_EXIT(InitPluginData(nullptr), testing::ExitedWithCode(kExitToShellStatus),
                "Assertion failed in: Nil theConfig on InitPluginData");
    EXPECT_EXIT(pUncopyConfig(nullptr), testing::ExitedWithCode(kExitToShellStatus),
                "Assertion failed in: Nil data in pUncopyConfig");
    EXPECT_EXIT(
        {
            pluginDataPtr none = nullptr;
            InitMyPlugIn(none);
        },
        testing::ExitedWithCode(kExitToShellStatus),
        "Assertion failed in: Unable to allocate new data structure");
    EXPECT_EXIT(
        DoEffect(nullptr, nullptr, nullptr, 0, 0), testing::ExitedWithCode(kExitToShellStatus),
        "uninited theData in Plugin Effect master proc. need to call init before calling me");
}

TEST(Workspace, TheEditedRectangleIsAlwaysTheStartRectangle) {
    pluginDataRec config{};
    ResetConfig(&config, true);
    pluginWorkSpace workSpace{};
    workSpace.theConfig = &config;
    // Both values of activeRel must lead to startRel. The fields of relRect run left, right, top,
    // bottom, so 0.2 is the right edge, and endRel.right still holds the 1.0 it got from the
    // reset.
    for (int16_t active : {1, 2}) {
        workSpace.activeRel = active;
        PutCurrentRel(workSpace, relRect{0.1, 0.2, 0.3, 0.4});
        const relRect r = GetCurrentRel(workSpace);
        EXPECT_EQ(r.left, 0.1);
        EXPECT_EQ(r.bottom, 0.4);
        EXPECT_EQ(config.startRel.right, 0.2);
        EXPECT_EQ(config.endRel.right, 1.0);
    }
}
