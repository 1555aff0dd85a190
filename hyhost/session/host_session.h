// host_session.h - the host's side of the plug-in interface: the parameter
// block, the description records and the HYProcs callbacks.
//
// Callbacks and what they do:
//   NewPtrClear / DisposePtr  platform blocks (so the plug-in can ask their
//                             size), each one tracked with its size
//   GetFrame / ReleaseFrame   frame n of the clip at the asked size from the
//                             FrameSupplier; every frame handed out is
//                             tracked by its cookie until it is released
//   GetFilterInfo             fade lengths and slider values of the options
//   Blit                      source over destination with opacity 0..255,
//                             scaled between the rectangles
//   MixAudio                  the frame's sound enters the output frame's
//                             sound at level / 256; frames never mixed are
//                             silent
// The plug-in calls them on the thread that called it; there is one
// session per process, since the allocator callbacks carry no instance.
#ifndef HYHOST_HOST_SESSION_H
#define HYHOST_HOST_SESSION_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "HYPlugin.h"
#include "frame_supplier.h"
#include "pixel_blend.h"
#include "session_hooks.h"

class HostSession {
public:
    HostSession(HYPluginEntryProc entry, FrameSupplier* frames);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    int32_t Call(HYPluginSelector selector);
    // The plug-in called with a parameter block other than the session's.
    int32_t CallWith(HYPluginParams* block);

    HYPluginParams params{};
    HYPluginGetInfo info{};
    HY2PluginGetInfo info2{};
    HY3PluginGetInfo info3{};
    HYPluginFilterInfo filterInfo{{0.5f, 0.5f, 0.5f}, 0, 0};
    FILE* trace = nullptr;  // one line per callback when set
    // Inside the button call the plug-in may dispose of a frame image once it
    // has released it; the host then lets go of released images instead of
    // keeping them for later frames. Those the plug-in never disposed of are
    // disposed of when the session ends.
    bool forgetReleasedImages = false;
    // A test host's recorder and faults; hyhost sets none.
    SessionHooks* hooks = nullptr;

    // The sound of the output frame being made: silence until mixed into.
    void StartOutputSound(int64_t samples);
    const std::vector<float>& OutputSound() const { return outputSound_; }

    // What the plug-in holds: frames not yet released, live blocks.
    size_t FramesHeld() const { return liveFrames_.size(); }
    std::map<Ptr, Size> LiveBlocks() const { return blocks_; }
    int BadReleases() const { return badReleases_; }
    int BadDisposals() const { return badDisposals_; }
    // Why the last GetFrame failed, in words ("" when none did).
    const std::string& FrameError() const { return frameError_; }
    // Time spent inside the callbacks, to tell the plug-in's own share.
    std::chrono::duration<double> CallbackTime() const { return callbackTime_; }

private:
    static HostSession* current_;
    static Ptr newPtrClear(Size);
    static void disposePtr(Ptr);
    static HYPluginResult getFrame(HYPluginInstance, int32_t, GWorldPtr*, int16_t, int16_t,
                                   HYRefDVQuality, int16_t*, HYFrameCookie*);
    static HYPluginResult releaseFrame(HYPluginInstance, HYFrameCookie);
    static HYPluginResult getFilterInfo(HYPluginInstance, HYPluginFilterInfo**);
    static void releaseFilterInfo(HYPluginInstance, HYPluginFilterInfo*);
    static HYPluginResult blit(PixMapHandle, PixMapHandle, const Rect*, const Rect*, int16_t);
    static HYPluginResult mixAudio(HYPluginInstance, HYFrameCookie, int32_t);
    static HostSession* from(HYPluginInstance instance);
    HYPluginResult release(HYFrameCookie cookie);

    HYPluginEntryProc entry_;
    FrameSupplier* frames_;
    std::map<HYFrameCookie, DeliveredFrame> liveFrames_;
    // Images let go of in the button call, each with its serial number then.
    std::vector<std::pair<GWorldPtr, uint64_t>> forgottenImages_;
    intptr_t nextCookie_ = 1;
    std::map<Ptr, Size> blocks_;
    int badReleases_ = 0;
    int badDisposals_ = 0;
    std::string frameError_;
    std::vector<float> outputSound_;
    std::chrono::duration<double> callbackTime_{0};
};

#endif
