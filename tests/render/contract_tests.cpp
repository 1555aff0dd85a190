// The host's contract check, one for every command: a plug-in that keeps a
// frame, leaves a block, or gives back what it never got is told apart from
// one that keeps the contract, and a block held before the work began (its
// global configuration) is not counted against it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "contract_check.h"
#include "frame_source.h"
#include "frame_supplier.h"
#include "host_session.h"

namespace {

// What the stand-in plug-in does inside kPlugDoFrame.
enum class Misdeed {
    None,
    KeepFrame,
    LeaveBlock,
    ReleaseUnknown,
    FreeUnknown
};
Misdeed gMisdeed = Misdeed::None;
Ptr gHeldBlock = nullptr;

int32_t StandInPlugin(int32_t, HYPluginParams* params) {
    HYProcs& procs = params->procs;
    if (params->selector == kPlugGetInfo) {
        gHeldBlock = procs.NewPtrClear(64);  // kept for as long as the plug-in is loaded
        return kPluginOK;
    }
    if (params->selector != kPlugDoFrame) return kPluginOK;
    GWorldPtr frame = nullptr;
    int16_t volume = 0;
    HYFrameCookie cookie = nullptr;
    if (procs.GetFrame(params->instance, 0, &frame, 16, 16, kDVHighQuality, &volume, &cookie) !=
        kPluginOK)
        return kPluginFailed;
    if (gMisdeed != Misdeed::KeepFrame) procs.ReleaseFrame(params->instance, cookie);
    procs.DisposePtr(procs.NewPtrClear(32));
    if (gMisdeed == Misdeed::LeaveBlock) procs.NewPtrClear(48);
    if (gMisdeed == Misdeed::ReleaseUnknown) procs.ReleaseFrame(params->instance, cookie);
    if (gMisdeed == Misdeed::FreeUnknown) {
        char notOurs[8];
        procs.DisposePtr(notOurs);
    }
    return kPluginOK;
}

TEST(ContractCheck, TellsEachBreachAndSparesWhatWasHeldBefore) {
    const struct {
        Misdeed misdeed;
        const char* expected;  // "" when the contract is kept
    } cases[] = {
        {Misdeed::None, ""},
        {Misdeed::KeepFrame, "kept 1 frame(s) without releasing them after the render"},
        {Misdeed::LeaveBlock, "left 1 block(s) (48 bytes) unfreed after the render"},
        {Misdeed::ReleaseUnknown, "released 1 frame(s) and freed 0 block(s) it never got"},
        {Misdeed::FreeUnknown, "released 0 frame(s) and freed 1 block(s) it never got"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        gMisdeed = c.misdeed;
        std::unique_ptr<FrameSource> clip = MakeDefaultClip();
        FrameSupplier frames(*clip, nullptr);
        HostSession session(&StandInPlugin, &frames);
        ASSERT_EQ(session.Call(kPlugGetInfo), kPluginOK);
        const ContractCheck check(session);
        ASSERT_EQ(session.Call(kPlugDoFrame), kPluginOK);

        const auto breaches = check.Breaches("the render", true);
        if (*c.expected == '\0') {
            EXPECT_TRUE(breaches.empty()) << breaches.front();
        } else {
            ASSERT_FALSE(breaches.empty());
            EXPECT_NE(breaches.front().find(c.expected), std::string::npos) << breaches.front();
        }
        // The block left behind gets a line of its own when asked for.
        if (c.misdeed == Misdeed::LeaveBlock) {
            ASSERT_EQ(breaches.size(), 2u);
            EXPECT_NE(breaches[1].find("block of 48 bytes"), std::string::npos);
            EXPECT_EQ(check.Breaches("the render", false).size(), 1u);
        }
        session.Call(kPlugTerminate);
    }
}

// In the button call the plug-in may dispose of a frame once released, or
// keep it (the settings window's own frame): what it kept is disposed of
// when the session ends, and never an image of its own that came at the
// address of one it disposed of.
GWorldPtr gKeptFrame = nullptr;
GWorldPtr gOwnImage = nullptr;

int32_t ButtonPlugin(int32_t, HYPluginParams* params) {
    if (params->selector != kPlugCustomButtonClick) return kPluginOK;
    HYProcs& procs = params->procs;
    GWorldPtr frame = nullptr;
    int16_t volume = 0;
    HYFrameCookie cookie = nullptr;
    if (procs.GetFrame(params->instance, 0, &gKeptFrame, 16, 16, kDVHighQuality, &volume,
                       &cookie) != kPluginOK)
        return kPluginFailed;
    procs.ReleaseFrame(params->instance, cookie);
    if (procs.GetFrame(params->instance, 1, &frame, 16, 16, kDVHighQuality, &volume, &cookie) !=
        kPluginOK)
        return kPluginFailed;
    procs.ReleaseFrame(params->instance, cookie);
    DisposeGWorld(frame);
    const Rect bounds{0, 0, 16, 16};
    NewGWorld(&gOwnImage, 32, &bounds, nullptr, nullptr, 0);
    return kPluginOK;
}

TEST(ContractCheck, FramesKeptAfterTheButtonAreTheHostsWhenTheSessionEnds) {
    std::unique_ptr<FrameSource> clip = MakeDefaultClip();
    FrameSupplier frames(*clip, nullptr);
    {
        HostSession session(&ButtonPlugin, &frames);
        session.forgetReleasedImages = true;
        ASSERT_EQ(session.Call(kPlugCustomButtonClick), kPluginOK);
        session.forgetReleasedImages = false;
        EXPECT_NE(PlatformImageSerial(gKeptFrame), 0u)
            << "still the plug-in's while the session lasts";
    }
    EXPECT_EQ(PlatformImageSerial(gKeptFrame), 0u) << "the kept frame was not disposed of";
    ASSERT_NE(PlatformImageSerial(gOwnImage), 0u) << "the plug-in's own image was disposed of";
    DisposeGWorld(gOwnImage);
}

// A render frees its clip once every frame is read, before its session
// ends: a frame the plug-in still holds stays good, and goes back to the
// supplier and away with it, after the clip is gone.
TEST(FrameSupplier, TheClipGoesOnceReadWhileAFrameIsStillHeld) {
    gMisdeed = Misdeed::KeepFrame;
    std::unique_ptr<FrameSource> clip = MakeDefaultClip();
    FrameSupplier frames(*clip, nullptr);
    {
        HostSession session(&StandInPlugin, &frames);
        frames.StartReadAhead(0, 3, 16, 16);
        ASSERT_EQ(session.Call(kPlugDoFrame), kPluginOK);
        session.Call(kPlugTerminate);
        frames.Report();
        frames.ReleaseFrames();
        clip.reset();
    }
    gMisdeed = Misdeed::None;
}

}  // namespace
