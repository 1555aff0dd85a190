// progress.h - the progress of long work on standard error: frames done,
// of how many, frames per second, time left. On a terminal one line kept
// up to date; in a log (standard error not a terminal) a line every few
// seconds, HYHOST_PROGRESS_SECONDS apart when that is set.
#ifndef HYHOST_PROGRESS_H
#define HYHOST_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

enum class ProgressMode {
    automatic,  // tty on a terminal, lines otherwise
    tty,
    lines,
    none
};
// "auto", "tty", "lines" or "none"; nothing for another word.
std::optional<ProgressMode> ProgressModeNamed(const std::string& name);

class Progress {
public:
    explicit Progress(int64_t total, ProgressMode mode = ProgressMode::automatic);
    void Update(int64_t done);
    void Finish();  // clears the terminal's line

private:
    void printLine(int64_t done, std::chrono::steady_clock::time_point now) const;

    int64_t total_;
    ProgressMode mode_;  // tty, lines or none once resolved
    std::chrono::steady_clock::duration every_;
    std::chrono::steady_clock::time_point start_, last_;
};

#endif
