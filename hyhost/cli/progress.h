// progress.h - the progress line of long work on standard error: frames
// done, frames per second, time left. Shown only on a terminal.
#ifndef HYHOST_PROGRESS_H
#define HYHOST_PROGRESS_H

#include <chrono>
#include <cstdint>

class Progress {
public:
    explicit Progress(int64_t total);
    void Update(int64_t done);
    void Finish();  // clears the line

private:
    int64_t total_;
    bool shown_;
    std::chrono::steady_clock::time_point start_, last_;
};

#endif
