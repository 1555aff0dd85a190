// progress.cpp - the progress line, and the lines of a log.
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A log gets a line this often: often enough to see a job move, seldom
// enough that an hour's render leaves some hundreds of lines.
constexpr double kLogSeconds = 5;

std::chrono::steady_clock::duration logInterval() {
    double seconds = kLogSeconds;
    if (const char* text = std::getenv("HYHOST_PROGRESS_SECONDS")) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && *end == 0 && value > 0 && value < 86400) seconds = value;
    }
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

}  // namespace

std::optional<ProgressMode> ProgressModeNamed(const std::string& name) {
    if (name == "auto") return ProgressMode::automatic;
    if (name == "tty") return ProgressMode::tty;
    if (name == "lines") return ProgressMode::lines;
    if (name == "none") return ProgressMode::none;
    return std::nullopt;
}

Progress::Progress(int64_t total, ProgressMode mode)
    : total_(total),
      mode_(mode != ProgressMode::automatic ? mode
            : isatty(STDERR_FILENO)         ? ProgressMode::tty
                                            : ProgressMode::lines),
      every_(mode_ == ProgressMode::tty ? std::chrono::milliseconds(100) : logInterval()),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::Update(int64_t done) {
    if (mode_ == ProgressMode::none) return;
    const auto now = std::chrono::steady_clock::now();
    // A log's last line is the summary that follows; a terminal's is this one.
    if (mode_ == ProgressMode::lines ? (done >= total_ || now - last_ < every_)
                                     : (done < total_ && now - last_ < every_))
        return;
    last_ = now;
    printLine(done, now);
}

void Progress::printLine(int64_t done, std::chrono::steady_clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double fps = seconds > 0 ? double(done) / seconds : 0;
    const int left = fps > 0 ? int(double(total_ - done) / fps + 0.5) : 0;
    if (mode_ == ProgressMode::lines)
        std::fprintf(stderr, "hyhost: frame %lld of %lld, %.1f fps, %d:%02d left\n",
                     (long long)done, (long long)total_, fps, left / 60, left % 60);
    else
        std::fprintf(stderr, "\r  frame %lld/%lld  %6.1f fps  %d:%02d left   ", (long long)done,
                     (long long)total_, fps, left / 60, left % 60);
    std::fflush(stderr);
}

void Progress::Finish() {
    if (mode_ != ProgressMode::tty) return;
    std::fprintf(stderr, "\r%60s\r", "");
    std::fflush(stderr);
}
