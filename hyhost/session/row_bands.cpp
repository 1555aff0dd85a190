// row_bands.cpp - a small pool of threads that share a large image's rows.
//
// A 1080p fade blend takes about 0.8 ms on one thread, which the render's
// main thread would otherwise spend alone, and the plug-in's pictures and the
// encoder's are made in bands too; each pool's threads are started on its
// first large image and wait between images.
#include "row_bands.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "usable_cpus.h"

namespace {

// Below this a band's start costs more than it saves.
constexpr size_t kMinBytesToSplit = size_t(512) << 10;
// Memory bandwidth, not the cores, limits a blend: beyond four bands the
// gain is within the noise.
constexpr unsigned kMaxBands = 4;

}  // namespace

class RowBands::Pool {
public:
    explicit Pool(const char* name) {
        const unsigned helpers = std::min(kMaxBands, UsableCpus()) - 1;
        for (unsigned i = 0; i < helpers; ++i) {
            // Short of memory for a thread, fewer bands: the caller does the rest.
            try {
                threads_.emplace_back([this, i] { help(i + 1); });
            } catch (const std::exception&) {
                break;
            }
            pthread_setname_np(threads_.back().native_handle(), name);
        }
    }
    ~Pool() {
        {
            std::lock_guard g(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void Run(int top, int bottom, const std::function<void(int, int)>& work) {
        // One image at a time; a caller that finds the threads busy with
        // another's does its own rows rather than wait for them.
        std::unique_lock one(callerLock_, std::try_to_lock);
        if (!one.owns_lock()) {
            work(top, bottom);
            return;
        }
        const unsigned bands = unsigned(threads_.size()) + 1;
        {
            std::lock_guard g(lock_);
            work_ = &work;
            top_ = top;
            bottom_ = bottom;
            bands_ = bands;
            pending_ = bands - 1;
            ++generation_;
        }
        wake_.notify_all();
        runBand(0);
        std::unique_lock g(lock_);
        done_.wait(g, [&] { return pending_ == 0; });
        work_ = nullptr;
    }

private:
    void runBand(unsigned band) {
        const int rows = bottom_ - top_;
        const int from = top_ + int(int64_t(rows) * band / bands_);
        const int to = top_ + int(int64_t(rows) * (band + 1) / bands_);
        if (to > from) (*work_)(from, to);
    }

    void help(unsigned band) {
        uint64_t seen = 0;
        while (true) {
            {
                std::unique_lock g(lock_);
                wake_.wait(g, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
            }
            runBand(band);
            std::lock_guard g(lock_);
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::mutex callerLock_, lock_;
    std::condition_variable wake_, done_;
    const std::function<void(int, int)>* work_ = nullptr;
    int top_ = 0, bottom_ = 0;
    unsigned bands_ = 1, pending_ = 0;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: they start when the rest is ready
};

RowBands::RowBands(const char* name) : name_(name) {}
RowBands::~RowBands() = default;

void RowBands::Run(int top, int bottom, size_t bytes, const std::function<void(int, int)>& work) {
    if (bottom <= top) return;
    if (bytes < kMinBytesToSplit || bottom - top < 2) {
        work(top, bottom);
        return;
    }
    std::call_once(started_, [this] { pool_ = std::make_unique<Pool>(name_); });
    pool_->Run(top, bottom, work);
}

void ForRowBands(int top, int bottom, size_t bytes, const std::function<void(int, int)>& work) {
    static RowBands blends("hyhost-bands");
    blends.Run(top, bottom, bytes, work);
}
