// A render through the built bundle with the fake host: the fade lengths
// and the blend, the frame numbers and qualities, the failure table of a
// frame, the render's start and end, and the placeholder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "FakeHost.h"
#include "HYPlugin.h"
#include "PixelBlendReference.h"
#include "TestImages.h"
#include "platform/Memory.h"
#include "platform/Testing.h"

namespace {

HYPluginEntryProc Entry() {
    static HYPluginEntryProc entry = [] {
        // The plug-in reads and writes its preferences: keep them in a
        // folder of the test's own, with no saved settings.
        static const std::string prefs = (std::filesystem::temp_directory_path() /
                                          ("zor-render-tests-" + std::to_string(getpid())))
                                             .string();
        std::filesystem::create_directories(prefs);
        setenv("XDG_CONFIG_HOME", prefs.c_str(), 1);
        // Removed when this process ends (not when a death-test child does).
        static const pid_t owner = getpid();
        std::atexit([] {
            if (getpid() == owner) std::filesystem::remove_all(prefs);
        });
        std::string why;
        HYPluginEntryProc e = LoadBuiltBundleEntry(&why);
        if (!e) ADD_FAILURE() << "cannot load the bundle: " << why;
        return e;
    }();
    return entry;
}

// A host with the plug-in initialised (its global configuration made), so
// that the counts below see the render's own blocks only.
struct RenderHost : FakeHost {
    explicit RenderHost(int16_t w = 64, int16_t h = 48, int32_t frames = 10)
        : FakeHost(Entry(), w, h, frames) {
        Call(7);
        allocations.clear();
        disposals = 0;
    }
    // Begin, every frame (recording the opacity of each, -1 for none), end.
    std::vector<int> RenderAll() {
        std::vector<int> perFrame;
        EXPECT_EQ(Call(kPlugInitialize), kPluginOK);
        for (int32_t r = 0; r < params.frameCount; ++r) {
            params.renderFrame = r;
            const size_t before = blitOpacities.size();
            EXPECT_EQ(Call(kPlugDoFrame), kPluginOK) << "frame " << r;
            perFrame.push_back(blitOpacities.size() > before ? blitOpacities.back() : -1);
        }
        EXPECT_EQ(Call(kPlugTerminate), kPluginOK);
        return perFrame;
    }
    int Live() const { return int(allocations.size()) - disposals; }
};

// Gives the output a known value before a call, so that OutputIs can tell afterwards whether the
// call wrote to it. Rows are stepped by their row bytes, which may exceed the 4 bytes per pixel of
// the visible width.
void FillOutput(GWorldPtr image, uint8_t value) {
    PixMapHandle pm = GetGWorldPixMap(image);
    Rect b;
    GetPortBounds(image, &b);
    for (int v = 0; v < b.bottom; ++v)
        std::memset(GetPixBaseAddr(pm) + v * GetPixRowBytes(pm), value, size_t(b.right) * 4);
}

// True only if every visible byte still has the value; bytes past the visible width are not looked
// at. The cast keeps values above 0x7F from comparing as negative where char is signed.
bool OutputIs(GWorldPtr image, uint8_t value) {
    PixMapHandle pm = GetGWorldPixMap(image);
    Rect b;
    GetPortBounds(image, &b);
    for (int v = 0; v < b.bottom; ++v)
        for (int i = 0; i < b.right * 4; ++i)
            if (uint8_t(GetPixBaseAddr(pm)[v * GetPixRowBytes(pm) + i]) != value) return false;
    return true;
}

// A clip on the output frame that leaves part of it out sends the effect
// through the scratch image.
void ClipOutput(FakeHost& h) {
    SetGWorld(h.output, nullptr);
    const Rect clip{0, 0, 1, 1};
    ClipRect(&clip);
}

}  // namespace

TEST(RenderFades, ClampedLengthsGiveTheBlendOfEveryFrame) {
    struct Case {
        int32_t frames, fadeIn, fadeOut;
        std::vector<int> opacities;  // per frame, -1 for no blend
    };
    const std::vector<Case> cases = {
        // both fades clamped to 3 of 7 frames
        {7, 5, 5, {255, 170, 85, -1, -1, 85, 170}},
        // a lone fade may take the whole clip
        {4, 9, 0, {255, 191, 127, 63}},
        {4, 0, 9, {-1, 63, 127, 191}},
        // fade-out 1 blends no frame
        {5, 0, 1, {-1, -1, -1, -1, -1}},
        {5, 0, 0, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.frames << " frames, fades " << c.fadeIn << "/" << c.fadeOut);
        RenderHost host(16, 12, c.frames);
        host.filterInfo.fadeInFrames = c.fadeIn;
        host.filterInfo.fadeOutFrames = c.fadeOut;
        EXPECT_EQ(host.RenderAll(), c.opacities);
        EXPECT_EQ(host.Live(), 0);
        EXPECT_EQ(host.LiveFrames(), 0);
    }
}

TEST(RenderFades, OpacityFollowsThePositionInTheFade) {
    struct Case {
        int32_t frameCount, fadeIn, fadeOut, renderFrame;
        int opacity;
    };
    const Case cases[] = {
        {100, 10, 0, 0, 255},
        {100, 10, 0, 1, 229},
        {100, 10, 0, 3, 178},
        {100, 10, 0, 5, 127},
        {100, 10, 0, 9, 25},
        {100, 10, 0, 10, -1},
        {100, 0, 10, 90, -1},
        {100, 0, 10, 91, 25},
        {100, 0, 10, 95, 127},
        {100, 0, 10, 99, 229},
        // N = 100, fades 30 and 80: only the fade-out is clamped, to 50
        {100, 30, 80, 29, 8},
        {100, 30, 80, 30, -1},
        {100, 30, 80, 50, -1},
        {100, 30, 80, 51, 5},
        // N = 101, fades 60 and 60: both become 50
        {101, 60, 60, 50, -1},
        {101, 60, 60, 49, 5},
        // fade-in 150 alone on 100 frames becomes 100
        {100, 150, 0, 99, 2},
        // a frame past the clip's end with a fade-in alone is not blended
        {100, 10, 0, 150, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.frameCount << " fades " << c.fadeIn << "/"
                                        << c.fadeOut << " frame " << c.renderFrame);
        RenderHost host(8, 8, c.frameCount);
        host.filterInfo.fadeInFrames = c.fadeIn;
        host.filterInfo.fadeOutFrames = c.fadeOut;
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
        host.params.renderFrame = c.renderFrame;
        EXPECT_EQ(host.Call(kPlugDoFrame), kPluginOK);
        EXPECT_EQ(host.blitOpacities.empty() ? -1 : host.blitOpacities.back(), c.opacity);
        host.Call(kPlugTerminate);
    }
}

TEST(RenderFrames, NumbersQualityAndSound) {
    struct Case {
        Boolean proxy;
        int16_t height;
        HYRefDVQuality quality;
        bool mixes;
    };
    const Case cases[] = {{1, 240, kDVLowQuality, false},
                          {1, 259, kDVLowQuality, false},
                          {1, 260, kDVHighQuality, false},
                          {0, 240, kDVHighQuality, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "proxy " << int(c.proxy) << " height " << c.height);
        RenderHost host(32, c.height, 20);
        host.params.proxyOnly = c.proxy;
        host.params.startFrame = 10;
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
        host.params.renderFrame = 5;
        EXPECT_EQ(host.Call(kPlugDoFrame), kPluginOK);
        ASSERT_EQ(host.framesRequested, std::vector<int32_t>{15});
        EXPECT_EQ(host.qualities[0], c.quality);
        EXPECT_EQ(host.mixLevels, c.mixes ? std::vector<int32_t>{256} : std::vector<int32_t>{});
        EXPECT_EQ(host.framesReleased, 1);
        host.Call(kPlugTerminate);
    }
}

TEST(RenderFrames, ANegativeFrameNumberAsksForNothing) {
    RenderHost host;
    // The sum is -20 + 5 = -15, before the first source frame. The call must still succeed,
    // leaving the output as it was.
    host.params.startFrame = -20;
    ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
    FillOutput(host.output, 0x5A);
    host.params.renderFrame = 5;
    EXPECT_EQ(host.Call(kPlugDoFrame), kPluginOK);
    EXPECT_TRUE(host.framesRequested.empty());
    EXPECT_EQ(host.framesReleased, 0);
    EXPECT_TRUE(OutputIs(host.output, 0x5A));
    host.Call(kPlugTerminate);
}

TEST(RenderFrames, FailuresGiveTheirResultsAndEveryFrameIsReleased) {
    struct Case {
        const char* what;
        int32_t fadeIn;  // 10: the frame lies in the fade-in
        std::function<void(FakeHost&)> arrange;
        int32_t result;
        bool outputTouched;
    };
    const std::vector<Case> cases = {
        {"GetFrame fails", 0, [](FakeHost& h) { h.getFrameResult = 42; }, 42, false},
        {"GetFrame gives no image", 0, [](FakeHost& h) { h.deliverNoImage = true; }, kPluginFailed,
         false},
        {"no unprocessed copy", 10, [](FakeHost&) { PlatformTestFailNewGWorld(1, 1, memFullErr); },
         kPluginFailed, false},
        {"no unprocessed copy, release fails", 10,
         [](FakeHost& h) {
             PlatformTestFailNewGWorld(1, 1, memFullErr);
             h.releaseFrameResult = 43;
         },
         43, false},
        {"no scratch image, out of memory", 0,
         [](FakeHost& h) {
             ClipOutput(h);
             PlatformTestFailNewGWorld(1, 1, memFullErr);
         },
         kPluginOutOfMemory, false},
        {"no scratch image, other error", 0,
         [](FakeHost& h) {
             ClipOutput(h);
             PlatformTestFailNewGWorld(1, 1, paramErr);
         },
         kPluginFailed, false},
        {"no scratch image in a fade", 10,
         [](FakeHost& h) {
             ClipOutput(h);
             PlatformTestFailNewGWorld(2, 1, memFullErr);
         },
         kPluginOutOfMemory, false},
        // Into the output frame directly: no scratch image is asked for.
        {"a frame drawn into the output needs no scratch image", 0,
         [](FakeHost&) { PlatformTestFailNewGWorld(1, 1, memFullErr); }, kPluginOK, true},
        {"Blit fails", 10, [](FakeHost& h) { h.blitResult = 44; }, 44, true},
        {"MixAudio fails", 0, [](FakeHost& h) { h.mixResult = 45; }, 45, true},
        {"ReleaseFrame fails at the end", 0, [](FakeHost& h) { h.releaseFrameResult = 46; }, 46,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderHost host;
        host.filterInfo.fadeInFrames = c.fadeIn;
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
        FillOutput(host.output, 0x5A);
        host.params.renderFrame = 1;
        c.arrange(host);
        EXPECT_EQ(host.Call(kPlugDoFrame), c.result);
        PlatformTestFailNewGWorld(0, 0, noErr);
        EXPECT_EQ(host.framesReleased, int(host.framesRequested.size()));
        EXPECT_EQ(!OutputIs(host.output, 0x5A), c.outputTouched);
        host.Call(kPlugTerminate);
        EXPECT_EQ(host.Live(), 0);
    }
    RenderHost host;
    EXPECT_EQ(host.Call(kPlugDoFrame), kPluginBadParams);  // no render started
    EXPECT_TRUE(host.framesRequested.empty());
}

TEST(RenderLifecycle, StartAndEndGiveBackEverything) {
    {
        RenderHost host;
        EXPECT_EQ(host.Call(kPlugTerminate), kPluginOK);  // nothing to end
        EXPECT_EQ(host.disposals, 0);
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
        EXPECT_NE(host.params.clientData, nullptr);
        // The filter info record is given back within the start itself, not held until the end of
        // the render.
        EXPECT_EQ(host.filterInfosGiven, host.filterInfosReleased);
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);  // a second start keeps no stale copy
        EXPECT_EQ(host.Call(kPlugTerminate), kPluginOK);
        EXPECT_EQ(host.params.clientData, nullptr);
        // Two starts and one end leave no block, so the second start must have released or reused
        // what the first one made.
        EXPECT_EQ(host.Live(), 0);
    }
    {
        RenderHost host;
        // Set after the constructor, whose own call has to succeed first.
        host.failAllocations = true;
        EXPECT_EQ(host.Call(kPlugInitialize), kPluginOutOfMemory);
        EXPECT_EQ(host.params.clientData, nullptr);
    }
    {
        RenderHost host;
        host.filterInfoResult = 47;
        EXPECT_EQ(host.Call(kPlugInitialize), 47);
        EXPECT_NE(host.params.clientData, nullptr);  // kept for the end to release
        host.Call(kPlugTerminate);
        EXPECT_EQ(host.Live(), 0);
    }
    {
        RenderHost host;  // no filter info record: a render without fades
        host.giveFilterInfo = false;
        EXPECT_EQ(host.RenderAll(), std::vector<int>(10, -1));
        // No record was given, so none may be released.
        EXPECT_EQ(host.filterInfosReleased, 0);
    }
}

TEST(RenderPlaceholder, RendersTheThumbFrameOnACopyOfTheBlock) {
    RenderHost host(16, 12, 30);
    host.params.startFrame = 100;
    host.info.bestThumbOffset = 7;
    host.params.renderFrame = 3;
    int hostsOwn = 0;
    host.params.clientData = &hostsOwn;  // instance data the host still holds
    FillOutput(host.output, 0x5A);
    EXPECT_EQ(host.Call(kPlugFilePlaceHolder), kPluginOK);
    // The thumb offset counts from the clip's start: 100 + 7 = 107. The renderFrame of 3 plays no
    // part.
    EXPECT_EQ(host.framesRequested, std::vector<int32_t>{107});
    EXPECT_EQ(host.params.renderFrame, 3);
    EXPECT_EQ(host.params.selector, kPlugFilePlaceHolder);
    // The placeholder starts and ends a render of its own, yet the host's pointer, frame number
    // and selector must come back unchanged.
    EXPECT_EQ(host.params.clientData, &hostsOwn);
    EXPECT_FALSE(OutputIs(host.output, 0x5A));
    EXPECT_EQ(host.Live(), 0);

    host.filterInfoResult = 48;  // a failed start still gives its blocks back
    EXPECT_EQ(host.Call(kPlugFilePlaceHolder), 48);
    // Still the one request from the first call: a failed start asks for no frame.
    EXPECT_EQ(host.framesRequested.size(), 1u);
    EXPECT_EQ(host.Live(), 0);
}

TEST(RenderFrames, TheHostSlidersChangeNoPixel) {
    std::vector<std::vector<uint8_t>> outputs;
    for (float slider : {0.1f, 0.9f}) {
        RenderHost host(24, 16, 10);
        host.filterInfo.sliderValues[0] = host.filterInfo.sliderValues[1] = slider;
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
        host.params.renderFrame = 4;
        ASSERT_EQ(host.Call(kPlugDoFrame), kPluginOK);
        PixMapHandle pm = GetGWorldPixMap(host.output);
        // Copies the bytes out so they can be compared after both hosts are gone. The 16 must
        // match the height given to the host, and whole rows are taken, with any bytes past the
        // visible width.
        outputs.emplace_back(GetPixBaseAddr(pm), GetPixBaseAddr(pm) + 16 * GetPixRowBytes(pm));
        host.Call(kPlugTerminate);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

// The test host blends by the law users get: hyhost's Blit, rounded and
// scaled, not a blend of its own.
TEST(RenderFades, TheTestHostsBlitIsTheHostsBlendLaw) {
    FakeHost host(nullptr);
    const struct {
        int16_t opacity;
        Rect srcRect, dstRect;
    } cases[] = {
        {1, {0, 0, 20, 30}, {0, 0, 20, 30}},    // rounding shows at the smallest opacity
        {127, {0, 0, 20, 30}, {0, 0, 20, 30}},  // and in the middle
        {254, {2, 3, 18, 25}, {2, 3, 18, 25}},  // a part of the frame
        {100, {0, 0, 10, 15}, {0, 0, 20, 30}},  // scaled up
    };
    for (const auto& c : cases) {
        GWorldPtr source = NewTestImage(30, 20), got = NewTestImage(30, 20),
                  expected = NewTestImage(30, 20);
        FakeHost::PaintPattern(source, 3);
        FakeHost::PaintPattern(got, 11);
        FakeHost::PaintPattern(expected, 11);
        EXPECT_EQ(host.params.procs.Blit(GetGWorldPixMap(source), GetGWorldPixMap(got), &c.srcRect,
                                         &c.dstRect, c.opacity),
                  kPluginOK);
        BlendPixelsReference(GetGWorldPixMap(source), GetGWorldPixMap(expected), c.srcRect,
                             c.dstRect, c.opacity);
        for (int v = 0; v < 20; ++v)
            for (int h = 0; h < 30; ++h)
                ASSERT_EQ(PixelWordAt(got, h, v), PixelWordAt(expected, h, v))
                    << "opacity " << c.opacity << " at " << h << "," << v;
        EXPECT_EQ(host.blitOpacities.back(), c.opacity);
        DisposeGWorld(source);
        DisposeGWorld(got);
        DisposeGWorld(expected);
    }
}
