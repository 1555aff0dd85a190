// FakeHost.cpp - a test host.
#include "FakeHost.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame_source.h"
#include "frame_supplier.h"
#include "host_session.h"
#include "platform/CoreFoundation.h"

namespace {

// The fake host's clip: each frame painted at the size asked for.
class PaintedClip : public FrameSource {
public:
    PaintedClip(int32_t frameCount, const std::function<void(GWorldPtr, int32_t)>& paint)
        : paint_(paint) {
        info_.name = "painted clip";
        info_.frameCount = frameCount;
    }
    const ClipInfo& Info() const override { return info_; }
    // Paints into the image the caller supplies, at whatever size it has. It always succeeds, and
    // clearing audio keeps samples from an earlier read from being taken for this frame's.
    bool ReadFrame(int64_t n, GWorldPtr image, std::vector<float>& audio, std::string&) override {
        paint_(image, int32_t(n));
        audio.clear();
        return true;
    }

private:
    ClipInfo info_;
    // A reference, not a copy: a test can assign a new function to the host's paintFrame and later
    // reads use it. The function object must therefore outlive any reading from the clip.
    const std::function<void(GWorldPtr, int32_t)>& paint_;
};

}  // namespace

// The host constructed or called most recently, or null once that host is destroyed.
FakeHost* FakeHost::current_ = nullptr;

// Initialization follows the declaration order in the header: the clip, the supplier that reads
// it, the session that uses the supplier, then the references into the session. paintFrame is
// constructed last, which works because the clip's constructor only binds a reference to it and
// doesn't call it.
FakeHost::FakeHost(HYPluginEntryProc entry, int16_t width, int16_t height, int32_t frameCount)
    : clip_(std::make_unique<PaintedClip>(frameCount, paintFrame)),
      frames_(std::make_unique<FrameSupplier>(*clip_, nullptr)),
      session_(std::make_unique<HostSession>(entry, frames_.get())),
      params(session_->params),
      info(session_->info),
      info2(session_->info2),
      info3(session_->info3),
      filterInfo(session_->filterInfo),
      paintFrame(&FakeHost::PaintPattern) {
    current_ = this;
    // The session reports to this object through a plain pointer, so the hooks below run on this
    // host.
    session_->hooks = this;
    // Every image handed out stays the plug-in's to look at (or dispose of,
    // after release) until the host ends, as in the button call.
    session_->forgetReleasedImages = true;
    // Rect takes top, left, bottom, right, so the default 64 x 48 host gets {0, 0, 48, 64}.
    const Rect bounds{0, 0, height, width};
    NewGWorld(&output, 32, &bounds, nullptr, nullptr, 0);
    params.frameCount = frameCount;
    params.frameRect = bounds;
    params.frame = output;
}

FakeHost::~FakeHost() {
    // Reset by hand, because members are destroyed in reverse order and the recording vectors
    // would otherwise go before the session that holds a pointer to this host. From here on
    // params, info and the other references are dangling.
    session_.reset();
    DisposeGWorld(output);
    // Destroying an older host leaves a newer current one in place.
    if (current_ == this) current_ = nullptr;
}

int32_t FakeHost::Call(HYPluginSelector selector) {
    params.selector = selector;
    return CallWith(&params);
}

// Takes any block, so a test can pass its own instead of params. Making this host current first
// matters when several hosts exist and calls alternate between them.
int32_t FakeHost::CallWith(HYPluginParams* block) {
    current_ = this;
    return session_->CallWith(block);
}

int FakeHost::LiveFrames() const { return int(session_->FramesHeld()); }

// Writes four bytes per pixel, the first fixed at 255 and the others wrapping at 256. At h = 10, v
// = 4 in frame 2 they are 255, 96, 26 and 16. Each row starts from the pixmap's row bytes, which
// may be more than width x 4.
void FakeHost::PaintPattern(GWorldPtr image, int32_t frame) {
    PixMapHandle pm = GetGWorldPixMap(image);
    Rect b;
    GetPortBounds(image, &b);
    auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
    for (int v = 0; v < b.bottom - b.top; ++v) {
        uint8_t* p = base + v * GetPixRowBytes(pm);
        for (int h = 0; h < b.right - b.left; ++h, p += 4) {
            p[0] = 255;
            p[1] = uint8_t(h * 7 + frame * 13);
            p[2] = uint8_t(v * 5 + frame * 3);
            p[3] = uint8_t((h ^ v) + frame);
        }
    }
}

// Refused requests are recorded too, so allocations can be longer than blocks.
bool FakeHost::AllowBlock(Size size) {
    allocations.push_back(size);
    return !failAllocations;
}

void FakeHost::BlockMade(Ptr block) { blocks.push_back(block); }

void FakeHost::DisposeAsked(Ptr) { ++disposals; }

// Records the request before choosing an answer, so failed ones are counted as well. A forced
// error takes precedence over deliverNoImage; an empty optional means this host forces no answer.
std::optional<HYPluginResult> FakeHost::FrameAsked(int32_t frame, int16_t width, int16_t height,
                                                   HYRefDVQuality quality) {
    framesRequested.push_back(frame);
    qualities.push_back(quality);
    // Packs both sizes into one value: 64 x 48 becomes 64 * 65536 + 48 = 4194352.
    requestedSizes.push_back(Size(width) << 16 | Size(height));
    if (getFrameResult != kPluginOK) return getFrameResult;
    if (deliverNoImage) return kPluginOK;
    return std::nullopt;
}

void FakeHost::FrameGiven(GWorldPtr image) { framesDelivered.push_back(image); }

// Counts every release, failed ones included. A forced error replaces the session's own result,
// which otherwise passes through unchanged.
HYPluginResult FakeHost::FrameReleased(HYPluginResult result) {
    ++framesReleased;
    return releaseFrameResult != kPluginOK ? releaseFrameResult : result;
}

std::optional<HYPluginResult> FakeHost::FilterInfoAsked() {
    // With giveFilterInfo off and filterInfoResult left at kPluginOK, the answer is OK although no
    // information is given.
    if (!giveFilterInfo || filterInfoResult != kPluginOK) return filterInfoResult;
    return std::nullopt;
}

void FakeHost::FilterInfoGiven() { ++filterInfosGiven; }

void FakeHost::FilterInfoReleased() { ++filterInfosReleased; }

std::optional<HYPluginResult> FakeHost::BlitAsked(int16_t opacity) {
    blitOpacities.push_back(opacity);
    if (blitResult != kPluginOK) return blitResult;
    return std::nullopt;
}

std::optional<HYPluginResult> FakeHost::MixAsked(int32_t level) {
    mixLevels.push_back(level);
    if (mixResult != kPluginOK) return mixResult;
    return std::nullopt;
}

HYPluginEntryProc LoadBuiltBundleEntry(std::string* why) {
    // The bundle is built beside the test programs; ctest also says where.
    const char* dir = std::getenv("ZOR_BIN_DIR");
    std::string binDir = dir ? dir : ".";
    if (!dir) {
        char self[4096];
        // readlink adds no terminating zero, so the string is built from the returned length. If
        // the call fails, the folder stays ".".
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n > 0)
            binDir =
                std::string(self, size_t(n)).substr(0, std::string(self, size_t(n)).rfind('/'));
    }
    const std::string path = binDir + "/Zorvane.bundle";
    CFStringRef pathString =
        CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, pathString, kCFURLPOSIXPathStyle, true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    // Both were made by Create calls and belong to this function; releasing them before the null
    // check covers the failure path too.
    CFRelease(url);
    CFRelease(pathString);
    if (!bundle) {
        if (why) *why = CFBundleLastError();
        return nullptr;
    }
    CFStringRef name = CFStringCreateWithCString(nullptr, "main", kCFStringEncodingUTF8);
    auto entry =
        reinterpret_cast<HYPluginEntryProc>(CFBundleGetFunctionPointerForName(bundle, name));
    CFRelease(name);
    if (!entry && why) *why = CFBundleLastError();
    return entry;  // the bundle stays registered for the process
}
