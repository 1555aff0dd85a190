// file_lay_ahead.h - a file's first pages, got while nothing is written to
// it yet.
//
// On tmpfs most of a large write's time goes on getting pages for the file
// rather than on the copy, and a render's writes start only once its first
// frame is made, a tenth of a second or so after the file is opened. In
// between, a thread asks for the file's space ahead (fallocate, keeping its
// size), a few megabytes at a time up to a size the file will at least
// reach, so that the first writes land in pages that are already there. It
// stops at the first write: fallocate holds the file's lock as a write does,
// and beside the writer it would only hold it up. Where the file system
// cannot do it, or is full, it stops; the writes then get their own errors.
#ifndef HYHOST_FILE_LAY_AHEAD_H
#define HYHOST_FILE_LAY_AHEAD_H

#include <atomic>
#include <cstdint>
#include <thread>

class FileLayAhead {
public:
    // Starts laying out bytes [0, size) of the open file fd, which must
    // reach at least that size once written.
    FileLayAhead(int fd, int64_t size);
    ~FileLayAhead() { Stop(); }
    FileLayAhead(const FileLayAhead&) = delete;
    FileLayAhead& operator=(const FileLayAhead&) = delete;

    // Stops after the piece being laid out; the bytes laid out so far.
    int64_t Stop();

private:
    const int fd_;
    const int64_t size_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> laid_{0};
    std::thread worker_;  // last: it starts when the rest is ready
};

// For tests: Stop waits until the whole size is laid out, so that a test
// sees a file laid out to the end.
void LayAheadWholeForTests(bool whole);

#endif
