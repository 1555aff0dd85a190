// Testing.h - what the tests reach into the platform by: fault injection and
// counts of live objects. Product code never includes this header.
//
// The hooks replace functions the platform calls through (its seams); set
// them while nothing else of the process writes files or makes images, and
// put the system's own back with an empty value.
#ifndef PLATFORM_TESTING_H
#define PLATFORM_TESTING_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/Types.h"

// The next NewGWorld calls, after `skip` successful ones, fail with `error`
// (count calls; -1 for all further; 0 to stop failing).
void PlatformTestFailNewGWorld(int skip, int count, OSErr error);

// Images and bitmap contexts alive in the process, for tests that check
// references.
int64_t PlatformLiveImageCount();
extern "C" int64_t PlatformLiveContextCount(void);

namespace platform::testing {

// The system calls by which temporary files are made, written and put in
// place (TemporaryFile, WriteFileAtomically, WriteAll). A test puts its own
// in to plant something before a file is made, to stop a writer between two
// calls or to make a call fail; a member left empty is the system's own.
struct FileCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int fd, const void* bytes, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
};
void SetFileCalls(FileCalls calls);

}  // namespace platform::testing

#endif
