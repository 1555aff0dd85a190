// FakeHost.h - a test host: hyhost's host session with a clip painted in a
// pattern, recording what the plug-in asked for through the session's
// hooks, and able to make any callback fail.
#ifndef ZOR_FAKEHOST_H
#define ZOR_FAKEHOST_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HYPlugin.h"
#include "platform/QuickDraw.h"
#include "session_hooks.h"

class FrameSource;
class FrameSupplier;
class HostSession;

class FakeHost : private SessionHooks {
public:
    // width x height output frame; clip of frameCount frames.
    FakeHost(HYPluginEntryProc entry, int16_t width = 64, int16_t height = 48,
             int32_t frameCount = 10);
    ~FakeHost() override;
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Calls the plug-in with the host's block and the given selector.
    int32_t Call(HYPluginSelector selector);
    int32_t CallWith(HYPluginParams* block);

    HostSession& Session() { return *session_; }

private:
    // The clip, the frames and the session come before the members that
    // refer into the session.
    std::unique_ptr<FrameSource> clip_;
    std::unique_ptr<FrameSupplier> frames_;
    std::unique_ptr<HostSession> session_;

public:
    HYPluginParams& params;
    HYPluginGetInfo& info;
    HY2PluginGetInfo& info2;
    HY3PluginGetInfo& info3;
    GWorldPtr output = nullptr;

    // What the plug-in did.
    std::vector<Size> allocations;  // sizes asked of NewPtrClear
    std::vector<Ptr> blocks;        // what NewPtrClear handed out, in order
    int disposals = 0;
    std::vector<int32_t> framesRequested;
    std::vector<GWorldPtr> framesDelivered;  // the images GetFrame handed out
    std::vector<HYRefDVQuality> qualities;
    std::vector<Size> requestedSizes;  // width << 16 | height
    int framesReleased = 0;
    std::vector<int16_t> blitOpacities;
    std::vector<int32_t> mixLevels;
    int filterInfosGiven = 0, filterInfosReleased = 0;

    // How the host answers.
    HYPluginFilterInfo& filterInfo;
    bool giveFilterInfo = true;
    bool failAllocations = false;
    bool deliverNoImage = false;  // GetFrame answers OK but gives no image
    HYPluginResult getFrameResult = kPluginOK, releaseFrameResult = kPluginOK,
                   filterInfoResult = kPluginOK, blitResult = kPluginOK, mixResult = kPluginOK;
    // Paints frame n of the clip; the default is a pattern that differs per
    // frame and per pixel.
    std::function<void(GWorldPtr image, int32_t frame)> paintFrame;

    // Frames handed out and not yet released.
    int LiveFrames() const;

    static void PaintPattern(GWorldPtr image, int32_t frame);
    static FakeHost* Current() { return current_; }

private:
    bool AllowBlock(Size size) override;
    void BlockMade(Ptr block) override;
    void DisposeAsked(Ptr block) override;
    std::optional<HYPluginResult> FrameAsked(int32_t frame, int16_t width, int16_t height,
                                             HYRefDVQuality quality) override;
    void FrameGiven(GWorldPtr image) override;
    HYPluginResult FrameReleased(HYPluginResult result) override;
    std::optional<HYPluginResult> FilterInfoAsked() override;
    void FilterInfoGiven() override;
    void FilterInfoReleased() override;
    std::optional<HYPluginResult> BlitAsked(int16_t opacity) override;
    std::optional<HYPluginResult> MixAsked(int32_t level) override;

    static FakeHost* current_;
};

// The built bundle's entry, loaded through the platform's bundle API (from
// $ZOR_BIN_DIR/Zorvane.bundle); nil with a message when it cannot be had.
HYPluginEntryProc LoadBuiltBundleEntry(std::string* why = nullptr);

#endif
