// FakeHost.h - a test host: implements the host callbacks, records what the
// plug-in asked for, and can be told to fail any of them.
#ifndef ZOR_FAKEHOST_H
#define ZOR_FAKEHOST_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HYPlugin.h"
#include "platform/QuickDraw.h"

class FakeHost {
public:
    // width x height output frame; clip of frameCount frames.
    FakeHost(HYPluginEntryProc entry, int16_t width = 64, int16_t height = 48,
             int32_t frameCount = 10);
    ~FakeHost();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // Calls the plug-in with the host's block and the given selector.
    int32_t Call(HYPluginSelector selector);
    int32_t CallWith(HYPluginParams* block);

    HYPluginParams params{};
    HYPluginGetInfo info{};
    HY2PluginGetInfo info2{};
    HY3PluginGetInfo info3{};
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
    HYPluginFilterInfo filterInfo{{0.5f, 0.5f, 0.5f}, 0, 0};
    bool giveFilterInfo = true;
    bool failAllocations = false;
    bool deliverNoImage = false;  // GetFrame answers OK but gives no image
    HYPluginResult getFrameResult = kPluginOK, releaseFrameResult = kPluginOK,
                   filterInfoResult = kPluginOK, blitResult = kPluginOK, mixResult = kPluginOK;
    // Paints frame n of the clip; the default is a pattern that differs per
    // frame and per pixel.
    std::function<void(GWorldPtr image, int32_t frame)> paintFrame;

    int LiveFrames() const { return int(liveFrames_.size()); }
    // Frame images the plug-in disposed of itself, as it may after release.
    void ForgetFrame(GWorldPtr image);

    static void PaintPattern(GWorldPtr image, int32_t frame);
    static FakeHost* Current() { return current_; }

private:
    static Ptr newPtrClear(Size);
    static void disposePtr(Ptr);
    static HYPluginResult getFrame(HYPluginInstance, int32_t, GWorldPtr*, int16_t, int16_t,
                                   HYRefDVQuality, int16_t*, HYFrameCookie*);
    static HYPluginResult releaseFrame(HYPluginInstance, HYFrameCookie);
    static HYPluginResult getFilterInfo(HYPluginInstance, HYPluginFilterInfo**);
    static void releaseFilterInfo(HYPluginInstance, HYPluginFilterInfo*);
    static HYPluginResult blit(PixMapHandle, PixMapHandle, const Rect*, const Rect*, int16_t);
    static HYPluginResult mixAudio(HYPluginInstance, HYFrameCookie, int32_t);
    static FakeHost* from(HYPluginInstance instance);

    HYPluginEntryProc entry_;
    std::map<HYFrameCookie, GWorldPtr> liveFrames_;
    std::vector<GWorldPtr> releasedFrames_;  // disposed of at the end
    intptr_t nextCookie_ = 1;
    static FakeHost* current_;
};

// The built bundle's entry, loaded through the platform's bundle API (from
// $ZOR_BIN_DIR/Zorvane.bundle); nil with a message when it cannot be had.
HYPluginEntryProc LoadBuiltBundleEntry(std::string* why = nullptr);

#endif
