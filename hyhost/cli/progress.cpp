// progress.cpp - the progress line.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

Progress::Progress(int64_t total)
    : total_(total),
      shown_(isatty(STDERR_FILENO) != 0),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::Update(int64_t done) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double fps = seconds > 0 ? double(done) / seconds : 0;
    const int left = fps > 0 ? int(double(total_ - done) / fps + 0.5) : 0;
    std::fprintf(stderr, "\r  frame %lld/%lld  %6.1f fps  %d:%02d left   ", (long long)done,
                 (long long)total_, fps, left / 60, left % 60);
    std::fflush(stderr);
}

void Progress::Finish() {
    if (!shown_) return;
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
}
