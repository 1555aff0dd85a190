// TemporaryFile.h - writing a file beside its target and putting it in place
// at once.
//
// Every file the platform and its tools replace is written this way: a
// temporary file in the target's own directory (a rename only replaces
// atomically within one file system), created exclusively under a name no
// one can guess, never through a symbolic link, readable by its owner only
// while it is being written. Commit flushes it, gives it the mode of the file
// it replaces (a new file gets 0666 less the umask), renames it over the
// target and flushes the directory, so a crash leaves the old file or the new
// one. A target that is a symbolic link stays one: the file it points at is
// replaced, in that file's directory.
//
//     platform::TemporaryFile temp;
//     if (!temp.Create(path, &why) || !write(temp.Fd(), ...) || !temp.Commit(&why)) ...
#ifndef PLATFORM_TEMPORARYFILE_H
#define PLATFORM_TEMPORARYFILE_H

#include <sys/types.h>

#include <string>

namespace platform {

class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();  // an uncommitted file is closed and removed
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Creates the temporary file for target; the name is hidden and ends in
    // suffix (an extension, for writers that go by it). False with a reason
    // when the directory is missing or not writable, or when the target
    // exists and is not a regular file (CheckReplaceable).
    bool Create(const std::string& target, const std::string& suffix = "",
                std::string* why = nullptr);

    int Fd() const { return fd_; }                         // open for reading and writing
    const std::string& Path() const { return path_; }      // the temporary file
    const std::string& Target() const { return target_; }  // after a target link
    // A name that opens this very file again, for libraries that want a name
    // and open it themselves ("/proc/self/fd/N"); it cannot be redirected.
    std::string ReopenPath() const;

    // Flushes, sets the mode, renames over the target, flushes the directory.
    // On failure the temporary file is removed and the target is untouched.
    bool Commit(std::string* why = nullptr);
    // Closes and removes the temporary file; the target is untouched.
    void Discard();

private:
    int fd_ = -1;
    std::string path_, target_;
};

// Writes bytes to fd whole, across short writes and interruptions.
bool WriteAll(int fd, const void* bytes, size_t size);

// True when path is missing or a regular file (after any links), the only
// things a writer may put a new file in place of. Anything else (a FIFO, a
// device, a folder, a socket) is left as it is: false, with the reason.
// Create checks this itself; a writer that renames files in place of others
// checks it for each.
bool CheckReplaceable(const std::string& path, std::string* why = nullptr);
// "a FIFO", "a character device"...: what kind of file the mode is.
const char* FileKindName(mode_t mode);

}  // namespace platform

#endif
