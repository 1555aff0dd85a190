// file_lay_ahead.cpp - fallocate on a thread of its own until the first write.
#include "file_lay_ahead.h"

#include <fcntl.h>
#include <pthread.h>

#include <algorithm>

namespace {
// A piece takes 1.5 ms on tmpfs: the first write waits no longer than that.
constexpr int64_t kPiece = int64_t(4) << 20;
std::atomic<bool> gWholeForTests{false};
}  // namespace

void LayAheadWholeForTests(bool whole) { gWholeForTests = whole; }

FileLayAhead::FileLayAhead(int fd, int64_t size)
    : fd_(fd), size_(size), worker_([this] {
          for (int64_t at = 0; at < size_ && !stop_; at += kPiece) {
              const int64_t piece = std::min(kPiece, size_ - at);
              if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, off_t(at), off_t(piece)) != 0) break;
              laid_ = at + piece;
          }
      }) {
    pthread_setname_np(worker_.native_handle(), "hyhost-layahead");
}

int64_t FileLayAhead::Stop() {
    if (!gWholeForTests) stop_ = true;
    if (worker_.joinable()) worker_.join();
    return laid_;
}
