// filecalls.cpp - the file system calls of the writers, replaceable by tests.
#include "FileCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/Testing.h"

namespace {

// Replaced only while nothing writes (see platform/Testing.h), so the calls
// read it without a lock.
platform::testing::FileCalls& replaced() {
    static auto* calls = new platform::testing::FileCalls;
    return *calls;
}

}  // namespace

namespace platform::testing {

void SetFileCalls(FileCalls calls) { replaced() = std::move(calls); }

}  // namespace platform::testing

namespace platform::calls {

int Open(const char* path, int flags, mode_t mode) {
    const auto& f = replaced().open;
    return f ? f(path, flags, mode) : ::open(path, flags, mode);
}

ssize_t Write(int fd, const void* bytes, size_t size) {
    const auto& f = replaced().write;
    return f ? f(fd, bytes, size) : ::write(fd, bytes, size);
}

int Fsync(int fd) {
    const auto& f = replaced().fsync;
    return f ? f(fd) : ::fsync(fd);
}

int Rename(const char* from, const char* to) {
    const auto& f = replaced().rename;
    return f ? f(from, to) : ::rename(from, to);
}

}  // namespace platform::calls
