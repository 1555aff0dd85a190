// bandpool.h - a few threads of one filter instance that share a frame's
// bands of rows with the calling thread. One instance renders one frame at
// a time (frei0r's rule), so a pool belongs to one instance and is never
// shared; its threads end when it goes.
#ifndef ZOR_FREI0R_BANDPOOL_H
#define ZOR_FREI0R_BANDPOOL_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// How many CPUs this process may run on (its affinity mask), at least 1.
int UsableCPUs();

class BandPool {
public:
    // helpers threads beside the caller's.
    explicit BandPool(int helpers);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int Threads() const { return int(helpers_.size()) + 1; }
    // work(band) for every band in 0..bands-1, on the helpers and the
    // caller; returns when all are done.
    void Run(int bands, const std::function<void(int band)>& work);

private:
    void helperLoop();
    bool takeBand(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* work_ = nullptr;
    int bands_ = 0, next_ = 0, unfinished_ = 0;
    unsigned generation_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

#endif
