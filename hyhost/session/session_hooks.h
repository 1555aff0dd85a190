// session_hooks.h - what a host session tells an observer of its callbacks,
// and where the observer may answer instead of the session: a test host
// records the plug-in's calls and makes callbacks fail through it. A
// session without hooks (hyhost's) does none of this.
#ifndef HYHOST_SESSION_HOOKS_H
#define HYHOST_SESSION_HOOKS_H

#include <cstdint>
#include <optional>

#include "HYPlugin.h"

class SessionHooks {
public:
    virtual ~SessionHooks() = default;

    // NewPtrClear of size; false answers nil without allocating.
    virtual bool AllowBlock(Size /*size*/) { return true; }
    virtual void BlockMade(Ptr /*block*/) {}
    // Every DisposePtr, nil and refused ones too.
    virtual void DisposeAsked(Ptr /*block*/) {}

    // The Ask hooks run as their callback starts (its outputs cleared); a
    // result given is answered without the callback's work.
    virtual std::optional<HYPluginResult> FrameAsked(int32_t /*frame*/, int16_t /*width*/,
                                                     int16_t /*height*/,
                                                     HYRefDVQuality /*quality*/) {
        return std::nullopt;
    }
    virtual void FrameGiven(GWorldPtr /*image*/) {}
    // Every ReleaseFrame, once it is done: the result the plug-in gets.
    virtual HYPluginResult FrameReleased(HYPluginResult result) { return result; }
    virtual std::optional<HYPluginResult> FilterInfoAsked() { return std::nullopt; }
    virtual void FilterInfoGiven() {}
    virtual void FilterInfoReleased() {}
    virtual std::optional<HYPluginResult> BlitAsked(int16_t /*opacity*/) { return std::nullopt; }
    virtual std::optional<HYPluginResult> MixAsked(int32_t /*level*/) { return std::nullopt; }
};

#endif
