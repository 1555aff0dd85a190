// bandpool.cpp - the instance's threads.
#include "bandpool.h"

#include <sched.h>

#include <system_error>

int UsableCPUs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
}

BandPool::BandPool(int helpers) {
    for (int i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back([this] { helperLoop(); });
        } catch (const std::system_error&) {
            break;  // fewer threads; the caller's own still does every band
        }
    }
}

BandPool::~BandPool() {
    {
        // Set under the lock, so a helper cannot test the flag, miss the notify and then sleep for
        // good.
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

// Does the next band not yet taken, if any, with the lock released while it
// runs.
bool BandPool::takeBand(std::unique_lock<std::mutex>& lock) {
    if (next_ >= bands_) return false;
    const int band = next_++;
    const auto* work = work_;
    lock.unlock();
    (*work)(band);
    lock.lock();
    if (--unfinished_ == 0) done_.notify_all();
    return true;
}

void BandPool::helperLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A helper that first gets the lock after Run has raised the count sits that run out; the
    // other threads take its bands.
    unsigned seen = generation_;
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
        while (takeBand(lock)) {
        }
    }
}

void BandPool::Run(int bands, const std::function<void(int band)>& work) {
    if (helpers_.empty() || bands <= 1) {
        for (int band = 0; band < bands; ++band) work(band);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // Only the address is kept; it stays valid because Run does not return before the last band is
    // done.
    work_ = &work;
    bands_ = bands;
    next_ = 0;
    unfinished_ = bands;
    ++generation_;
    wake_.notify_all();
    while (takeBand(lock)) {
    }
    // No band left to take does not mean all are finished: with 3 bands, next_ can be 3 while a
    // helper still runs band 1 and unfinished_ is 1.
    done_.wait(lock, [&] { return unfinished_ == 0; });
    // A helper waking only now finds next_ equal to bands_, so it never reads this null pointer.
    work_ = nullptr;
}
