// atomicwrite.cpp - replacing a file so that a crash leaves the old or the new.
//
// The bytes go through a TemporaryFile beside the target, in one write; its
// Commit flushes them.
#include <cerrno>
#include <cstring>

#include "platform/Resources.h"
#include "platform/TemporaryFile.h"

namespace platform {

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string* why) {
    TemporaryFile temp;
    if (!temp.Create(path, "", why)) return false;
    if (!WriteAll(temp.Fd(), bytes.data(), bytes.size())) {
        const int error = errno;
        if (why) *why = "cannot write " + path + ": " + std::strerror(error);
        temp.Discard();
        errno = error;
        return false;
    }
    return temp.Commit(why);
}

}  // namespace platform
