// host_session.cpp - the host callbacks.
#include "host_session.h"

#include <algorithm>

#include "platform/Memory.h"
#include "row_bands.h"

HostSession* HostSession::current_ = nullptr;

namespace {

// Adds the time of one callback to the session's total.
class CallbackTimer {
public:
    explicit CallbackTimer(std::chrono::duration<double>& total)
        : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~CallbackTimer() { total_ += std::chrono::steady_clock::now() - start_; }

private:
    std::chrono::duration<double>& total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

HostSession::HostSession(HYPluginEntryProc entry, FrameSupplier* frames)
    : entry_(entry), frames_(frames) {
    current_ = this;
    params.interfaceVersion = kHYPluginInterfaceVersion;
    params.instance = reinterpret_cast<HYPluginInstance>(this);
    params.procs = HYProcs{&newPtrClear,   &disposePtr,        &getFrame, &releaseFrame,
                           &getFilterInfo, &releaseFilterInfo, &blit,     &mixAudio};
    params.getInfo = &info;
    params.getInfo2 = &info2;
    params.getInfo3 = &info3;
}

HostSession::~HostSession() {
    // Frames the plug-in never gave back are the host's to dispose of.
    for (auto& [cookie, frame] : liveFrames_) DisposeGWorld(frame.image);
    // Images released in the button call that the plug-in kept: the same
    // image still (not a new one at its address), so the host's again.
    for (const auto& [image, serial] : forgottenImages_)
        if (serial && PlatformImageSerial(image) == serial) DisposeGWorld(image);
    if (current_ == this) current_ = nullptr;
}

int32_t HostSession::Call(HYPluginSelector selector) {
    params.selector = selector;
    return CallWith(&params);
}

int32_t HostSession::CallWith(HYPluginParams* block) {
    current_ = this;
    return entry_(0, block);
}

void HostSession::StartOutputSound(int64_t samples) {
    outputSound_.assign(size_t(samples) * kAudioChannels, 0.0f);
}

HostSession* HostSession::from(HYPluginInstance instance) {
    return instance ? reinterpret_cast<HostSession*>(instance) : current_;
}

Ptr HostSession::newPtrClear(Size size) {
    SessionHooks* hooks = current_ ? current_->hooks : nullptr;
    if (hooks && !hooks->AllowBlock(size)) return nullptr;
    Ptr block = NewPtrClear(size);
    if (hooks) hooks->BlockMade(block);
    if (block && current_) current_->blocks_[block] = size;
    if (current_ && current_->trace) std::fprintf(current_->trace, "NewPtrClear %d\n", int(size));
    return block;
}

void HostSession::disposePtr(Ptr block) {
    HostSession* s = current_;
    if (s && s->hooks) s->hooks->DisposeAsked(block);
    if (!block) return;
    if (s) {
        if (s->blocks_.erase(block) == 0) {
            // Not one of ours, or freed twice: refused rather than trusted.
            ++s->badDisposals_;
            return;
        }
        if (s->trace) std::fprintf(s->trace, "DisposePtr\n");
    }
    DisposePtr(block);
}

HYPluginResult HostSession::getFrame(HYPluginInstance instance, int32_t frameNumber,
                                     GWorldPtr* outImage, int16_t width, int16_t height,
                                     HYRefDVQuality quality, int16_t* outVolume,
                                     HYFrameCookie* outCookie) {
    HostSession* s = from(instance);
    CallbackTimer timer(s->callbackTime_);
    if (s->trace)
        std::fprintf(s->trace, "GetFrame %d %dx%d quality %d\n", frameNumber, width, height,
                     quality);
    if (outVolume) *outVolume = 256;
    if (!outImage || !outCookie) return kPluginBadParams;
    *outImage = nullptr;
    *outCookie = nullptr;
    if (s->hooks)
        if (auto answer = s->hooks->FrameAsked(frameNumber, width, height, quality)) return *answer;
    if (width <= 0 || height <= 0 || !s->frames_) return kPluginBadParams;
    DeliveredFrame frame;
    if (!s->frames_->Get(frameNumber, width, height, frame, s->frameError_)) return kPluginFailed;
    if (s->hooks) s->hooks->FrameGiven(frame.image);
    auto cookie = reinterpret_cast<HYFrameCookie>(s->nextCookie_++);
    *outImage = frame.image;
    *outCookie = cookie;
    s->liveFrames_[cookie] = std::move(frame);
    return kPluginOK;
}

HYPluginResult HostSession::releaseFrame(HYPluginInstance instance, HYFrameCookie cookie) {
    HostSession* s = from(instance);
    const HYPluginResult result = s->release(cookie);
    return s->hooks ? s->hooks->FrameReleased(result) : result;
}

HYPluginResult HostSession::release(HYFrameCookie cookie) {
    CallbackTimer timer(callbackTime_);
    if (trace) std::fprintf(trace, "ReleaseFrame\n");
    if (!cookie) return kPluginOK;  // the release after a failed request
    auto it = liveFrames_.find(cookie);
    if (it == liveFrames_.end()) {
        ++badReleases_;
        return kPluginBadParams;
    }
    // The host keeps no reference to a released image: it goes back to the
    // supplier's spares (or is disposed of), never to the plug-in again.
    // In the button call the image is the plug-in's from here on: it may
    // dispose of it, so it is neither reused nor disposed of here (the
    // session's end disposes of it if the plug-in has not).
    if (forgetReleasedImages)
        forgottenImages_.emplace_back(it->second.image, PlatformImageSerial(it->second.image));
    else if (frames_)
        frames_->Recycle(it->second.image);
    else
        DisposeGWorld(it->second.image);
    liveFrames_.erase(it);
    return kPluginOK;
}

HYPluginResult HostSession::getFilterInfo(HYPluginInstance instance, HYPluginFilterInfo** outInfo) {
    HostSession* s = from(instance);
    if (s->trace)
        std::fprintf(s->trace, "GetFilterInfo fade-in %d fade-out %d\n", s->filterInfo.fadeInFrames,
                     s->filterInfo.fadeOutFrames);
    if (!outInfo) return kPluginBadParams;
    if (s->hooks)
        if (auto answer = s->hooks->FilterInfoAsked()) return *answer;
    *outInfo = &s->filterInfo;
    if (s->hooks) s->hooks->FilterInfoGiven();
    return kPluginOK;
}

void HostSession::releaseFilterInfo(HYPluginInstance instance, HYPluginFilterInfo*) {
    HostSession* s = from(instance);
    if (s->trace) std::fprintf(s->trace, "ReleaseFilterInfo\n");
    if (s->hooks) s->hooks->FilterInfoReleased();
}

HYPluginResult HostSession::blit(PixMapHandle source, PixMapHandle destination, const Rect* srcRect,
                                 const Rect* dstRect, int16_t opacity) {
    HostSession* s = current_;
    if (s && s->trace) std::fprintf(s->trace, "Blit opacity %d\n", opacity);
    if (s && s->hooks)
        if (auto answer = s->hooks->BlitAsked(opacity)) return *answer;
    if (!source || !destination || !srcRect || !dstRect) return kPluginBadParams;
    if (!GetPixBaseAddr(source) || !GetPixBaseAddr(destination)) return kPluginBadParams;
    // A whole frame's blend is shared out over row bands on a few threads.
    const size_t bytes = size_t(std::max(0, dstRect->right - dstRect->left)) *
                         size_t(std::max(0, dstRect->bottom - dstRect->top)) * 4;
    auto blend = [&](int top, int bottom) {
        BlendPixels(source, destination, *srcRect, *dstRect, opacity, top, bottom);
    };
    if (s) {
        CallbackTimer timer(s->callbackTime_);
        ForRowBands(dstRect->top, dstRect->bottom, bytes, blend);
    } else {
        ForRowBands(dstRect->top, dstRect->bottom, bytes, blend);
    }
    return kPluginOK;
}

HYPluginResult HostSession::mixAudio(HYPluginInstance instance, HYFrameCookie cookie,
                                     int32_t level) {
    HostSession* s = from(instance);
    CallbackTimer timer(s->callbackTime_);
    if (s->trace) std::fprintf(s->trace, "MixAudio %d\n", level);
    if (s->hooks)
        if (auto answer = s->hooks->MixAsked(level)) return *answer;
    auto it = s->liveFrames_.find(cookie);
    if (it == s->liveFrames_.end()) return kPluginBadParams;
    const std::vector<float>& in = it->second.audio;
    const float gain = float(level) / 256.0f;
    const size_t n = std::min(in.size(), s->outputSound_.size());
    for (size_t i = 0; i < n; ++i) s->outputSound_[i] += in[i] * gain;
    return kPluginOK;
}
