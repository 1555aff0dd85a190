// file_lay_ahead.cpp - fallocate, a piece at a time.
#include "file_lay_ahead.h"
#include "video_testing.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>

namespace {
constexpr int64_t kPiece = int64_t(2) << 20;
std::atomic<bool> gWholeForTests{false};
}  // namespace

void LayAheadWholeForTests(bool whole) { gWholeForTests = whole; }

bool FileLayAhead::Step(int64_t writtenEnd) {
    const int64_t at = std::max(laid_, writtenEnd);
    if (done_ || at >= size_) return false;
    const int64_t piece = std::min(kPiece, size_ - at);
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(at), off_t(piece)) != 0) {
        done_ = true;  // not here, or the disk is full: the writes will say
        return false;
    }
    laid_ = at + piece;
    return laid_ < size_;
}

void FileLayAhead::BeforeWrite(int64_t writtenEnd) {
    if (gWholeForTests)
        while (Step(writtenEnd)) {
        }
}
