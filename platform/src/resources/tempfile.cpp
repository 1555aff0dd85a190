// tempfile.cpp - temporary files beside their targets, committed by rename.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "FileCalls.h"
#include "platform/TemporaryFile.h"

namespace {

// Replaces a file in one step by writing the new content to a hidden neighbour and renaming it
// over the target. Create picks the real target and opens the temporary file, the caller fills it,
// and Commit sets permissions, syncs, closes and renames. Until Commit succeeds the target keeps
// its old content, and Discard, which the destructor also calls, removes the temporary file. One
// object holds at most one temporary file, described by fd_ and path_ together.
bool fail(std::string* why, const std::string& what, int error) {
    if (why) *why = what + ": " + std::strerror(error);
    return false;
}

// Sixteen hex digits from the kernel's random source: nobody can plant a
// link at a name they cannot guess.
std::string randomToken() {
    uint64_t value = 0;
    size_t got = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    // getrandom may be interrupted by a signal or deliver fewer bytes than asked, so the loop goes
    // on from where it stopped.
    while (got < sizeof value) {
        const ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The umask, read without changing it: umask() would race other threads.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value is octal and follows the six characters of "Umask:". A mask of 0022 gives new
        // files 0666 & ~022 = 0644 in Commit.
        if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    // Without /proc the mask can only be read by setting another and putting it back. The lock
    // keeps two callers here from reading each other's temporary 022.
    static std::mutex lock;
    std::lock_guard g(lock);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// "a.txt" gives "." and "a.txt", "/a" gives "/" and "a", and "d/" gives "d" and an empty base,
// which Create refuses.
void splitPath(const std::string& path, std::string& dir, std::string& base) {
    const size_t slash = path.find_last_of('/');
    dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace platform {

const char* FileKindName(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

bool CheckReplaceable(const std::string& path, std::string* why) {
    struct stat st {};
    // A target that cannot be examined, such as one not there yet, passes. stat follows links, so
    // a link to a device is refused like the device itself.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (why)
        *why = S_ISDIR(st.st_mode) ? std::string("a folder of that name is in the way")
                                   : std::string("it is ") + FileKindName(st.st_mode) +
                                         ", not a regular file, and was left as it is";
    return false;
}

bool WriteAll(int fd, const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = calls::Write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so EIO is put there for callers that report the
            // reason.
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

TemporaryFile::~TemporaryFile() { Discard(); }

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), target_(std::move(other.target_)) {
    // The emptied source must neither close the descriptor nor unlink the file when it is
    // destroyed. The path is cleared explicitly because a moved-from string may still hold text.
    other.fd_ = -1;
    other.path_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        other.fd_ = -1;
        other.path_.clear();
    }
    return *this;
}

bool TemporaryFile::Create(const std::string& target, const std::string& suffix, std::string* why) {
    // An earlier temporary file that was not committed is dropped before a new one is begun.
    Discard();
    target_ = target;
    // A device or a FIFO is written through, never replaced by a file: the
    // rename would turn /dev/null into a regular file for every program.
    if (!CheckReplaceable(target, why)) return false;
    struct stat linkStat {};
    // A rename onto a link would replace the link itself. Working on the resolved path keeps the
    // link and replaces the file it points to.
    if (::lstat(target.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    std::string dir, base;
    splitPath(target_, dir, base);
    if (base.empty() || base == "." || base == "..") return fail(why, target, EINVAL);

    // Exclusive create never follows a link and never opens a file someone
    // made first; a name taken (by chance or by a planted link) is passed by.
    int error = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The file lies in the target's own directory because rename cannot cross file systems.
        // "/d/a.cfg" with suffix ".z" becomes "/d/.a.cfg.tmp-", sixteen hex digits, then ".z".
        std::string candidate = dir + "/." + base + ".tmp-" + randomToken() + suffix;
        const int fd = calls::Open(candidate.c_str(),
                                   O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fd_ = fd;
            path_ = std::move(candidate);
            return true;
        }
        error = errno;
        // Only a taken name is worth another try; a full disk or a missing directory would fail
        // the same way with any token.
        if (error != EEXIST) break;
    }
    return fail(why, "cannot create a temporary file in " + dir, error);
}

// For code that takes a path instead of a descriptor: with fd_ 7 it returns "/proc/self/fd/7".
// Valid only between Create and Commit or Discard, and empty otherwise.
std::string TemporaryFile::ReopenPath() const {
    return fd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd_);
}

bool TemporaryFile::Commit(std::string* why) {
    if (fd_ < 0) return fail(why, target_.empty() ? "no temporary file" : target_, EBADF);
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat st {};
    const mode_t mode = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                            ? (st.st_mode & 07777)
                            : (0666 & ~currentUmask());
    // Create opens the file with 0600, so other users cannot read the content before this point.
    if (::fchmod(fd_, mode) != 0) {
        // errno is saved before Discard, whose close and unlink calls can overwrite it.
        const int error = errno;
        Discard();
        return fail(why, "cannot set the permissions of " + target_, error);
    }
    // The content must reach the disk before the rename; otherwise a crash could leave the
    // target's name on an incomplete file.
    if (calls::Fsync(fd_) != 0) {
        const int error = errno;
        Discard();
        return fail(why, "cannot write " + target_, error);
    }
    const int closed = ::close(fd_);
    // Cleared even when close failed, so that Discard does not close the number again after
    // another thread may have been given it.
    fd_ = -1;
    if (closed != 0) {
        const int error = errno;
        Discard();
        return fail(why, "cannot write " + target_, error);
    }
    if (calls::Rename(path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        Discard();
        return fail(why, "cannot replace " + target_, error);
    }
    // The temporary name no longer exists, and clearing it keeps Discard from unlinking whatever
    // might later bear it.
    path_.clear();
    // The rename itself reaches the disk only with its directory.
    std::string dir, base;
    splitPath(target_, dir, base);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced by now, so a failure to sync the directory does not turn the
    // result into an error.
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Can be called repeatedly: both fields are reset, so a second call does nothing.
void TemporaryFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
}

}  // namespace platform
