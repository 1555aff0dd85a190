// frame_supplier.cpp - frames decoded ahead of the plug-in's requests.
#include "frame_supplier.h"

#include <algorithm>
#include <new>

#include "usable_cpus.h"

namespace {
// However small the frames, more than this ahead hides nothing more.
constexpr size_t kMaxFramesAhead = 8;
// Pictures read and waiting for their conversion: each holds a decoded
// picture of its own, and one keeps the converter busy.
constexpr size_t kMaxConverting = 1;
}  // namespace

// With two or more usable CPUs this gives 16 MiB, with one 8 MiB. A 1920x1080 frame takes
// 8,294,400 bytes, so that is two such frames or one.
size_t ReadAheadBytes() {
    constexpr size_t kMostBytes = size_t(16) << 20;
    return kMostBytes * std::min(UsableCpus(), 2u) / 2;
}

GWorldPtr NewFrameImage(int width, int height) {
    // A Rect lists top, left, bottom, right, so height comes before width. Its fields are 16 bits
    // wide, so both sizes must fit in an int16_t.
    const Rect bounds{0, 0, int16_t(height), int16_t(width)};
    GWorldPtr image = nullptr;
    if (NewGWorld(&image, 32, &bounds, nullptr, nullptr, 0) != noErr) return nullptr;
    return image;
}

FrameSupplier::FrameSupplier(FrameSource& source,
                             std::function<std::unique_ptr<FrameSource>()> reopen)
    : source_(source), reopen_(std::move(reopen)) {}

FrameSupplier::~FrameSupplier() {
    // The threads are joined first, so ready_ and spare_ can be walked without the lock.
    stopReadAhead();
    for (Item& item : ready_) DisposeGWorld(item.frame.image);
    for (GWorldPtr image : spare_) DisposeGWorld(image);
}

void FrameSupplier::ReleaseFrames() {
    stopReadAhead();
    std::deque<Item> ready;
    std::vector<GWorldPtr> spare;
    std::unique_ptr<FrameSource> second;
    {
        // The lock covers only the swaps. The images and the second reader are let go after it is
        // released. A later Recycle finds spare_ empty and fills it anew, and the destructor frees
        // those images.
        std::lock_guard g(lock_);
        ready.swap(ready_);
        spare.swap(spare_);
        second = std::move(randomAccess_);
    }
    for (Item& item : ready) DisposeGWorld(item.frame.image);
    for (GWorldPtr image : spare) DisposeGWorld(image);
}

void FrameSupplier::Recycle(GWorldPtr image) {
    if (!image) return;
    std::lock_guard g(lock_);
    // Keeps at most ahead_ + 2 spares, so 4 when two frames are read ahead; an image beyond that
    // is disposed of at once.
    if (spare_.size() < ahead_ + 2) {
        spare_.push_back(image);
        return;
    }
    DisposeGWorld(image);
}

GWorldPtr FrameSupplier::imageOfSize(int width, int height) {
    {
        std::lock_guard g(lock_);
        // A spare of another size is disposed of on the way, so a change of frame size empties the
        // old stock instead of letting it fill the list.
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
        // Set under the lock, so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up. Calling this again is harmless, as joined threads are no longer
        // joinable.
        stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
    if (converter_.joinable()) converter_.join();
    // Frames read but not converted: their pictures go back to the reader now.
    for (Reading& reading : converting_) DisposeGWorld(reading.item.frame.image);
    converting_.clear();
}

InputReport FrameSupplier::Report() {
    // The worker reads from source_, so it must have ended before the source is asked for its
    // report. ReleaseFrames drops the second reader and its damage with it, hence Report comes
    // first.
    stopReadAhead();
    InputReport report = source_.Report();
    if (randomAccess_) report.MergeDamage(randomAccess_->Report());
    return report;
}

void FrameSupplier::StartReadAhead(int64_t first, int64_t count, int width, int height) {
    const size_t frameBytes = std::max<size_t>(size_t(width) * size_t(height) * 4, 1);
    // The byte limit becomes a frame count from 1 to 8. With 16 MiB, 640x480 frames would give 13
    // and are held to 8; a 3840x2160 frame exceeds the limit and still gets 1. The minimum of one
    // byte above keeps an empty size from dividing by zero.
    ahead_ = std::clamp<size_t>(ReadAheadBytes() / frameBytes, 1, kMaxFramesAhead);
    // The flags are set before the threads exist, so no lock is needed. One run per supplier:
    // assigning to a thread not yet joined ends the program, and stop_ is not cleared here.
    readingAhead_ = true;
    workerDone_ = false;
    readerDone_ = false;
    worker_ = std::thread([=, this] { readAhead(first, count, width, height); });
    converter_ = std::thread([=, this] {
        source_.PrepareFinishing(width, height);  // while the first frame is decoded
        convertAhead();
    });
}

// Reads on the caller's thread. The lock must not be held, because imageOfSize and Recycle take
// it. On failure out.image is null and the image is back among the spares.
bool FrameSupplier::readNow(FrameSource& from, int64_t n, int width, int height,
                            DeliveredFrame& out, std::string& error) {
    out.number = n;
    out.image = imageOfSize(width, height);
    if (!out.image) {
        error = "out of memory for a " + std::to_string(width) + "x" + std::to_string(height) +
                " frame";
        return false;
    }
    if (!from.ReadFrame(n, out.image, out.audio, error)) {
        Recycle(out.image);
        out.image = nullptr;
        return false;
    }
    return true;
}

// Decodes the next frame while the one before is converted (convertAhead):
// a frame's conversion takes about as long as its decoding.
void FrameSupplier::readAhead(int64_t first, int64_t count, int width, int height) {
    for (int64_t n = first; n < first + count; ++n) {
        {
            std::unique_lock g(lock_);
            changed_.wait(g, [&] {
                // A frame being converted is in neither queue, so converterBusy_ counts it. With
                // ahead_ at 2, one frame ready and one converting make the reader wait until Get
                // takes the ready one.
                const size_t held = ready_.size() + converting_.size() + (converterBusy_ ? 1 : 0);
                return stop_ || (held < ahead_ && converting_.size() < kMaxConverting);
            });
            if (stop_) break;
        }
        Reading reading;
        Item& item = reading.item;
        item.width = width;
        item.height = height;
        item.frame.number = n;
        item.frame.image = imageOfSize(width, height);
        bool ok = item.frame.image != nullptr;
        if (!ok)
            item.error = "out of memory for a " + std::to_string(width) + "x" +
                         std::to_string(height) + " frame";
        else
            try {
                ok = source_.ReadFrameBehind(n, item.frame.image, item.frame.audio, item.error,
                                             reading.finish);
            } catch (const std::bad_alloc&) {
                ok = false;  // this thread has no caller to throw to: the frame's request hears it
                item.error = "out of memory decoding frame " + std::to_string(n);
            }
        // A failed frame is still queued, so that its message reaches Get behind the good frames
        // before it. With no finish to run, the converter passes it on unchanged.
        if (!ok) {
            Recycle(item.frame.image);
            item.frame.image = nullptr;
            reading.finish = nullptr;
        }
        std::lock_guard g(lock_);
        converting_.push_back(std::move(reading));
        changed_.notify_all();
        if (!ok) break;  // the reader is stuck; its message waits for the plug-in's request
    }
    std::lock_guard g(lock_);
    // Set on every way out of the loop. The converter ends on it only once converting_ is empty,
    // so frames already read are still finished.
    readerDone_ = true;
    changed_.notify_all();
}

// Finishes the frames read ahead, one after the other, for Get.
void FrameSupplier::convertAhead() {
    while (true) {
        Reading reading;
        {
            std::unique_lock g(lock_);
            changed_.wait(g, [&] { return stop_ || !converting_.empty() || readerDone_; });
            if (stop_ || converting_.empty()) break;
            reading = std::move(converting_.front());
            converting_.pop_front();
            // Set under the same lock as the removal, so the reader never sees the frame missing
            // from its count.
            converterBusy_ = true;
        }
        Item& item = reading.item;
        bool ok = true;
        try {
            ok = !reading.finish || reading.finish(item.error);
        } catch (const std::bad_alloc&) {
            ok = false;
            item.error = "out of memory converting frame " + std::to_string(item.frame.number);
        }
        reading.finish = nullptr;  // lets go of the decoded picture
        if (!ok) {
            Recycle(item.frame.image);
            item.frame.image = nullptr;
        }
        std::lock_guard g(lock_);
        converterBusy_ = false;
        ready_.push_back(std::move(item));
        changed_.notify_all();
        if (!ok) {
            // The lock is still held here, so a reader woken by the notice above sees stop_ when
            // it tests again.
            stop_ = true;  // no more reading: this frame's message waits for the plug-in's request
            break;
        }
    }
    std::lock_guard g(lock_);
    // Lets Get stop waiting when no more frames will come.
    workerDone_ = true;
    changed_.notify_all();
}

bool FrameSupplier::Get(int64_t n, int width, int height, DeliveredFrame& out, std::string& error) {
    if (!readingAhead_) return readNow(source_, n, width, height, out, error);
    {
        std::unique_lock g(lock_);
        changed_.wait(g, [&] { return !ready_.empty() || workerDone_; });
        // Only the front is compared, by number and size. If frame 10 is in front and 50 is asked
        // for, 10 stays there for its own request.
        if (!ready_.empty() && ready_.front().frame.number == n && ready_.front().width == width &&
            ready_.front().height == height) {
            Item item = std::move(ready_.front());
            ready_.pop_front();
            changed_.notify_all();
            // A message marks a failed frame, which has no image. It is already off the queue, so
            // it is reported this way once.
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
    // Either there is no reopen_ or it gave no reader; the next such request tries again.
    if (!randomAccess_) {
        error = "frame " + std::to_string(n) +
                " was asked out of order and the clip cannot be reopened";
        return false;
    }
    return readNow(*randomAccess_, n, width, height, out, error);
}
