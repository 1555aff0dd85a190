// filelock.cpp - advisory locks on a lock file beside the file they guard.
//
// The lock is on a file of its own, not on the guarded one: the guarded file
// is replaced by rename at every write, and a lock on the old one would guard
// nothing once it is gone.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/Files.h"
#include "platform/ModuleUnload.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a lock held by another process is waited for, and when the wait
// is first reported.
constexpr auto kPatience = std::chrono::seconds(5);
constexpr auto kNotice = std::chrono::seconds(1);
constexpr long kPollNanoseconds = 20'000'000;

struct HeldLock {
    int fd = -1;
    int depth = 0;
    std::string gaveUp;  // why the wait ended without the lock
};

// One lock per path per process; the mutex also makes threads take turns,
// since flock cannot tell them apart.
std::recursive_mutex*& processLockPointer() {
    static auto* m = new std::recursive_mutex;
    return m;
}
std::recursive_mutex& processLock() { return *processLockPointer(); }
std::map<std::string, HeldLock>*& heldLocksPointer() {
    static auto* held = new std::map<std::string, HeldLock>;
    return held;
}
std::map<std::string, HeldLock>& heldLocks() { return *heldLocksPointer(); }

// The process holding a flock on fd's file, from /proc/locks (flock locks
// are not reported by F_GETLK); 0 when the system does not say.
long lockHolder(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 0;
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%llu", ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string id, kind, advisory, mode, where;
        long pid = 0;
        fields >> id >> kind;
        if (kind == "->") continue;  // a waiter, not the holder
        if (kind == "FLOCK" && fields >> advisory >> mode >> pid >> where && where == file)
            return pid;
    }
    return 0;
}

std::string heldBy(int fd) {
    const long pid = lockHolder(fd);
    return pid > 0 ? "held by process " + std::to_string(pid) : "held by another process";
}

// Polls instead of a blocking flock: that one would wait without end, and,
// restarted after every signal, keep a host that loaded us (a filter in
// FFmpeg) from acting on TERM. A signal that reaches us ends the wait.
enum class Wait {
    held,
    unlockable,
    gaveUp
};
Wait waitForLock(int fd, const std::string& lockPath, std::string& why) {
    const auto start = Clock::now();
    bool told = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Wait::held;
        if (errno != EWOULDBLOCK && errno != EINTR) return Wait::unlockable;
        const auto waited = Clock::now() - start;
        if (waited >= kPatience) {
            why = "gave up waiting for " + lockPath + " after " +
                  std::to_string(std::chrono::seconds(kPatience).count()) + " seconds (" +
                  heldBy(fd) + ")";
            return Wait::gaveUp;
        }
        if (waited >= kNotice && !told) {
            std::fprintf(stderr, "%s: waiting for %s, %s\n", program_invocation_short_name,
                         lockPath.c_str(), heldBy(fd).c_str());
            told = true;
        }
        const timespec pause{0, kPollNanoseconds};
        if (::nanosleep(&pause, nullptr) != 0 && errno == EINTR) {
            why = "a signal ended the wait for " + lockPath + " (" + heldBy(fd) + ")";
            return Wait::gaveUp;
        }
    }
}

}  // namespace

namespace platform {

FileLock::FileLock(const std::string& path) : path_(path) {
    processLock().lock();
    HeldLock& held = heldLocks()[path_];
    if (held.depth == 0) {
        const std::string lockPath = path_ + ".lock";
        held.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (held.fd >= 0) {
            std::string why;
            const Wait wait = waitForLock(held.fd, lockPath, why);
            if (wait != Wait::held) {
                ::close(held.fd);
                held.fd = -1;
            }
            // Only a lock someone else holds is a reason to stop; one that
            // cannot be taken at all is worked without, as alone.
            if (wait == Wait::gaveUp) {
                held.gaveUp = why;
                std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
            }
        }
    }
    ++held.depth;
    held_ = held.fd >= 0;
    gaveUp_ = held.gaveUp;
}

FileLock::~FileLock() {
    auto& locks = heldLocks();
    auto it = locks.find(path_);
    if (it != locks.end() && --it->second.depth == 0) {
        if (it->second.fd >= 0) ::close(it->second.fd);  // closing lets go of the lock
        locks.erase(it);
    }
    processLock().unlock();
}

}  // namespace platform

void ReleaseFileLocksForUnload() {
    delete heldLocksPointer();
    heldLocksPointer() = nullptr;
    delete processLockPointer();
    processLockPointer() = nullptr;
}
