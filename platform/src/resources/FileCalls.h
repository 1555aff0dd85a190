// FileCalls.h - the system calls that make, write and put temporary files in
// place, called through one seam that tests may replace (platform/Testing.h).
#ifndef PLATFORM_SRC_RESOURCES_FILECALLS_H
#define PLATFORM_SRC_RESOURCES_FILECALLS_H

#include <sys/types.h>

#include <cstddef>

namespace platform::calls {

int Open(const char* path, int flags, mode_t mode);
ssize_t Write(int fd, const void* bytes, size_t size);
int Fsync(int fd);
int Rename(const char* from, const char* to);

}  // namespace platform::calls

#endif
