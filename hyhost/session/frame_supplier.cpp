// frame_supplier.cpp - frames decoded ahead of the plug-in's requests.
#include "frame_supplier.h"

#include <algorithm>

namespace {
// However small the frames, more than this ahead hides nothing more.
constexpr size_t kMaxFramesAhead = 8;
}  // namespace

GWorldPtr NewFrameImage(int width, int height) {
    const Rect bounds{0, 0, int16_t(height), int16_t(width)};
    GWorldPtr image = nullptr;
    if (NewGWorld(&image, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
    return image;
}

FrameSupplier::FrameSupplier(FrameSource& source,
                             std::function<std::unique_ptr<FrameSource>()> reopen)
    : source_(source), reopen_(std::move(reopen)) {}

FrameSupplier::~FrameSupplier() {
    stopReadAhead();
    for (Item& item : ready_) DisposeGWorld(item.frame.image);
    for (GWorldPtr image : spare_) DisposeGWorld(image);
}

void FrameSupplier::Recycle(GWorldPtr image) {
    if (!image) return;
    std::lock_guard g(lock_);
    if (spare_.size() < ahead_ + 2) {
        spare_.push_back(image);
        return;
    }
    DisposeGWorld(image);
}

GWorldPtr FrameSupplier::imageOfSize(int width, int height) {
    {
        std::lock_guard g(lock_);
        while (!spare_.empty()) {
            GWorldPtr image = spare_.back();
            spare_.pop_back();
            Rect b;
            GetPortBounds(image, &b);
            if (b.right - b.left == width && b.bottom - b.top == height) return image;
            DisposeGWorld(image);
        }
    }
    return NewFrameImage(width, height);
}

void FrameSupplier::stopReadAhead() {
    {
        std::lock_guard g(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

InputReport FrameSupplier::Report() {
    stopReadAhead();
    InputReport report = source_.Report();
    if (randomAccess_) report.MergeDamage(randomAccess_->Report());
    return report;
}

void FrameSupplier::StartReadAhead(int64_t first, int64_t count, int width, int height) {
    const size_t frameBytes = std::max<size_t>(size_t(width) * size_t(height) * 4, 1);
    ahead_ = std::clamp<size_t>(kReadAheadBytes / frameBytes, 1, kMaxFramesAhead);
    readingAhead_ = true;
    workerDone_ = false;
    worker_ = std::thread([=, this] { readAhead(first, count, width, height); });
}

bool FrameSupplier::readNow(FrameSource& from, int64_t n, int width, int height,
                            DeliveredFrame& out, std::string& error) {
    out.number = n;
    out.image = imageOfSize(width, height);
    if (!out.image) {
        error = "out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " frame";
        return false;
    }
    if (!from.ReadFrame(n, out.image, out.audio, error)) {
        Recycle(out.image);
        out.image = nullptr;
        return false;
    }
    return true;
}

void FrameSupplier::readAhead(int64_t first, int64_t count, int width, int height) {
    for (int64_t n = first; n < first + count; ++n) {
        {
            std::unique_lock g(lock_);
            changed_.wait(g, [&] { return stop_ || ready_.size() < ahead_; });
            if (stop_) break;
        }
        Item item;
        item.width = width;
        item.height = height;
        const bool ok = readNow(source_, n, width, height, item.frame, item.error);
        std::lock_guard g(lock_);
        ready_.push_back(std::move(item));
        changed_.notify_all();
        if (!ok) break;  // the reader is stuck; its message waits for the plug-in's request
    }
    std::lock_guard g(lock_);
    workerDone_ = true;
    changed_.notify_all();
}

bool FrameSupplier::Get(int64_t n, int width, int height, DeliveredFrame& out, std::string& error) {
    if (!readingAhead_) return readNow(source_, n, width, height, out, error);
    {
        std::unique_lock g(lock_);
        changed_.wait(g, [&] { return !ready_.empty() || workerDone_; });
        if (!ready_.empty() && ready_.front().frame.number == n && ready_.front().width == width &&
            ready_.front().height == height) {
            Item item = std::move(ready_.front());
            ready_.pop_front();
            changed_.notify_all();
            if (!item.error.empty()) {
                error = item.error;
                return false;
            }
            out = std::move(item.frame);
            return true;
        }
    }
    // Out of order: a second reader, so that the read-ahead keeps its place.
    if (!randomAccess_ && reopen_) randomAccess_ = reopen_();
    if (!randomAccess_) {
        error = "frame " + std::to_string(n) + " was asked out of order and the clip cannot be reopened";
        return false;
    }
    return readNow(*randomAccess_, n, width, height, out, error);
}
