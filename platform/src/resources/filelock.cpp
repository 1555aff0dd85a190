// filelock.cpp - advisory locks on a lock file beside the file they guard.
//
// The lock is on a file of its own, not on the guarded one: the guarded file
// is replaced by rename at every write, and a lock on the old one would guard
// nothing once it is gone.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/Files.h"
#include "platform/ModuleUnload.h"

namespace {

struct HeldLock {
    int fd = -1;
    int depth = 0;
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

}  // namespace

namespace platform {

FileLock::FileLock(const std::string& path) : path_(path) {
    processLock().lock();
    HeldLock& held = heldLocks()[path_];
    if (held.depth == 0) {
        const std::string lockPath = path_ + ".lock";
        held.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (held.fd >= 0) {
            int r;
            do r = ::flock(held.fd, LOCK_EX);
            while (r != 0 && errno == EINTR);
            if (r != 0) {
                ::close(held.fd);
                held.fd = -1;
            }
        }
    }
    ++held.depth;
    held_ = held.fd >= 0;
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
