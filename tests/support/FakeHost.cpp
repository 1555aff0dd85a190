// FakeHost.cpp - a test host.
#include "FakeHost.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/CoreFoundation.h"
#include "platform/Memory.h"

FakeHost* FakeHost::current_ = nullptr;

FakeHost::FakeHost(HYPluginEntryProc entry, int16_t width, int16_t height, int32_t frameCount)
    : entry_(entry) {
    current_ = this;
    const Rect bounds{0, 0, height, width};
    NewGWorld(&output, 32, &bounds, nullptr, nullptr, 0);
    params.interfaceVersion = kHYPluginInterfaceVersion;
    params.instance = reinterpret_cast<HYPluginInstance>(this);
    params.procs = HYProcs{&newPtrClear,   &disposePtr,        &getFrame, &releaseFrame,
                           &getFilterInfo, &releaseFilterInfo, &blit,     &mixAudio};
    params.getInfo = &info;
    params.getInfo2 = &info2;
    params.getInfo3 = &info3;
    params.frameCount = frameCount;
    params.frameRect = bounds;
    params.frame = output;
    paintFrame = &FakeHost::PaintPattern;
}

FakeHost::~FakeHost() {
    for (auto& [cookie, image] : liveFrames_) DisposeGWorld(image);
    for (GWorldPtr image : releasedFrames_) DisposeGWorld(image);
    DisposeGWorld(output);
    if (current_ == this) current_ = nullptr;
}

int32_t FakeHost::Call(HYPluginSelector selector) {
    params.selector = selector;
    return CallWith(&params);
}

int32_t FakeHost::CallWith(HYPluginParams* block) {
    current_ = this;
    return entry_(0, block);
}

void FakeHost::ForgetFrame(GWorldPtr image) {
    releasedFrames_.erase(std::remove(releasedFrames_.begin(), releasedFrames_.end(), image),
                          releasedFrames_.end());
}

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

FakeHost* FakeHost::from(HYPluginInstance instance) {
    return instance ? reinterpret_cast<FakeHost*>(instance) : current_;
}

Ptr FakeHost::newPtrClear(Size size) {
    FakeHost* host = current_;
    if (host) host->allocations.push_back(size);
    if (host && host->failAllocations) return nullptr;
    Ptr block = NewPtrClear(size);
    if (host) host->blocks.push_back(block);
    return block;
}

void FakeHost::disposePtr(Ptr p) {
    if (current_) ++current_->disposals;
    DisposePtr(p);
}

HYPluginResult FakeHost::getFrame(HYPluginInstance instance, int32_t frameNumber,
                                  GWorldPtr* outImage, int16_t width, int16_t height,
                                  HYRefDVQuality quality, int16_t* outVolume,
                                  HYFrameCookie* outCookie) {
    FakeHost* host = from(instance);
    host->framesRequested.push_back(frameNumber);
    host->qualities.push_back(quality);
    host->requestedSizes.push_back(Size(width) << 16 | Size(height));
    if (outVolume) *outVolume = 256;
    if (host->getFrameResult != kPluginOK) return host->getFrameResult;
    if (host->deliverNoImage) return kPluginOK;
    const Rect bounds{0, 0, height, width};
    GWorldPtr image = nullptr;
    if (NewGWorld(&image, 32, &bounds, nullptr, nullptr, 0) != noErr) return kPluginOutOfMemory;
    host->paintFrame(image, frameNumber);
    auto cookie = reinterpret_cast<HYFrameCookie>(host->nextCookie_++);
    host->liveFrames_[cookie] = image;
    host->framesDelivered.push_back(image);
    *outImage = image;
    *outCookie = cookie;
    return kPluginOK;
}

HYPluginResult FakeHost::releaseFrame(HYPluginInstance instance, HYFrameCookie cookie) {
    FakeHost* host = from(instance);
    ++host->framesReleased;
    auto it = host->liveFrames_.find(cookie);
    if (it != host->liveFrames_.end()) {
        // Kept until the end: the plug-in may dispose of it after release.
        host->releasedFrames_.push_back(it->second);
        host->liveFrames_.erase(it);
    }
    return host->releaseFrameResult;
}

HYPluginResult FakeHost::getFilterInfo(HYPluginInstance instance, HYPluginFilterInfo** outInfo) {
    FakeHost* host = from(instance);
    if (host->giveFilterInfo) {
        *outInfo = &host->filterInfo;
        ++host->filterInfosGiven;
    }
    return host->filterInfoResult;
}

void FakeHost::releaseFilterInfo(HYPluginInstance instance, HYPluginFilterInfo*) {
    ++from(instance)->filterInfosReleased;
}

HYPluginResult FakeHost::blit(PixMapHandle source, PixMapHandle destination, const Rect* srcRect,
                              const Rect* dstRect, int16_t opacity) {
    FakeHost* host = current_;
    host->blitOpacities.push_back(opacity);
    if (host->blitResult != kPluginOK) return host->blitResult;
    // Plain linear blend, same size only: enough to see it happen.
    if (srcRect->right - srcRect->left != dstRect->right - dstRect->left ||
        srcRect->bottom - srcRect->top != dstRect->bottom - dstRect->top)
        return kPluginOK;
    for (int v = 0; v < srcRect->bottom - srcRect->top; ++v) {
        auto* s = reinterpret_cast<uint8_t*>(GetPixBaseAddr(source)) +
                  (v + srcRect->top) * GetPixRowBytes(source) + srcRect->left * 4;
        auto* d = reinterpret_cast<uint8_t*>(GetPixBaseAddr(destination)) +
                  (v + dstRect->top) * GetPixRowBytes(destination) + dstRect->left * 4;
        for (int i = 0; i < (srcRect->right - srcRect->left) * 4; ++i)
            d[i] = uint8_t((s[i] * opacity + d[i] * (255 - opacity)) / 255);
    }
    return kPluginOK;
}

HYPluginResult FakeHost::mixAudio(HYPluginInstance instance, HYFrameCookie, int32_t level) {
    FakeHost* host = from(instance);
    host->mixLevels.push_back(level);
    return host->mixResult;
}

HYPluginEntryProc LoadBuiltBundleEntry(std::string* why) {
    // The bundle is built beside the test programs; ctest also says where.
    const char* dir = std::getenv("ZOR_BIN_DIR");
    std::string binDir = dir ? dir : ".";
    if (!dir) {
        char self[4096];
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
