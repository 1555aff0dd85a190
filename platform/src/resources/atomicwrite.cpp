// atomicwrite.cpp - replacing a file so that a crash leaves the old or the new.
//
// The temporary file sits in the target's own directory: a rename only
// replaces atomically within one file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/Resources.h"

namespace {

constexpr size_t kPiece = 64;

std::mutex gProbeLock;
std::function<void(const char*, size_t)>& probe() {
    static auto* p = new std::function<void(const char*, size_t)>;
    return *p;
}

void step(const char* name, size_t written) {
    std::function<void(const char*, size_t)> p;
    {
        std::lock_guard g(gProbeLock);
        p = probe();
    }
    if (p) p(name, written);
}

bool fail(std::string* why, const std::string& what) {
    if (why) *why = what + ": " + std::strerror(errno);
    return false;
}

std::string temporaryName(const std::string& dir, const std::string& base) {
    static std::atomic<uint32_t> counter{0};
    std::random_device random;
    return dir + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + "-" + std::to_string(random() & 0xFFFFFF);
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t piece = std::min(kPiece, bytes.size() - done);
        const ssize_t n = ::write(fd, bytes.data() + done, piece);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
        step("wrote", done);
    }
    return true;
}

}  // namespace

namespace platform {

void SetAtomicWriteProbe(std::function<void(const char*, size_t)> p) {
    std::lock_guard g(gProbeLock);
    probe() = std::move(p);
}

bool WriteFileAtomically(const std::string& inPath, const std::vector<uint8_t>& bytes,
                         std::string* why) {
    // A symbolic link stays a link: the file it points at is replaced, in
    // that file's own directory.
    std::string path = inPath;
    struct stat linkStat{};
    if (::lstat(path.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        errno = EINVAL;
        return fail(why, path);
    }

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = temporaryName(dir, base);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(why, "cannot create a temporary file in " + dir);
    step("created", 0);

    // A replaced file keeps its permissions.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) (void)::fchmod(fd, st.st_mode & 07777);

    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    if (::close(fd) != 0 || !written) {
        if (!written) errno = savedErrno;
        const bool result = fail(why, "cannot write " + temp);
        ::unlink(temp.c_str());
        return result;
    }
    step("synced", bytes.size());
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const bool result = fail(why, "cannot replace " + path);
        ::unlink(temp.c_str());
        return result;
    }
    step("renamed", bytes.size());
    // The rename itself reaches the disk only with its directory.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace platform
