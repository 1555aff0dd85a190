// file_lay_ahead.h - a file's space got ahead of its writes, while its
// writer has nothing to write.
//
// On tmpfs most of a large write's time goes on getting pages for the file
// rather than on the copy, and a render's writer waits: for the first frame
// (a tenth of a second or so after the file is opened) and between frames
// whenever the stages before it are slower. Those waits go on asking for the
// file's space ahead of the writes (fallocate, keeping the file's size), a
// piece at a time up to a size the file will at least reach, so that the
// writes land in pages that are already there. It is done on the writer's
// own thread, between its writes: fallocate holds the file's lock as a
// write does, and from another thread it would hold the writer up. Where the
// file system cannot do it, or is full, it stops; the writes then get their
// own errors.
#ifndef HYHOST_FILE_LAY_AHEAD_H
#define HYHOST_FILE_LAY_AHEAD_H

#include <cstdint>

class FileLayAhead {
public:
    // For bytes [0, size) of the open file fd, which must reach at least
    // that size once written.
    FileLayAhead(int fd, int64_t size) : fd_(fd), size_(size) {}

    // Lays out the next piece past both what is laid out and writtenEnd
    // (the furthest the writes have reached); false when nothing is left.
    // A piece takes about 0.7 ms on tmpfs: a write that comes meanwhile
    // waits no longer than that.
    bool Step(int64_t writtenEnd);
    // Called before each write; under LayAheadWholeForTests it lays out all
    // that is left first.
    void BeforeWrite(int64_t writtenEnd);
    int64_t Laid() const { return laid_; }

private:
    const int fd_;
    const int64_t size_;
    int64_t laid_ = 0;
    bool done_ = false;
};

#endif
