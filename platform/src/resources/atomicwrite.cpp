// atomicwrite.cpp - replacing a file so that a crash leaves the old or the new.
//
// The bytes go through a TemporaryFile beside the target.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Resources.h"
#include "platform/TemporaryFile.h"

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

// Written in pieces so that tests can stop the writer between any two.
bool writePieces(int fd, const std::vector<uint8_t>& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const size_t piece = std::min(kPiece, bytes.size() - done);
        if (!platform::WriteAll(fd, bytes.data() + done, piece)) return false;
        done += piece;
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

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string* why) {
    TemporaryFile temp;
    if (!temp.Create(path, "", why)) return false;
    step("created", 0);
    if (!writePieces(temp.Fd(), bytes) || ::fsync(temp.Fd()) != 0) {
        if (why) *why = "cannot write " + temp.Path() + ": " + std::strerror(errno);
        return false;
    }
    step("synced", bytes.size());
    if (!temp.Commit(why)) return false;
    step("renamed", bytes.size());
    return true;
}

}  // namespace platform
