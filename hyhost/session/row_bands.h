// row_bands.h - a large image's rows worked on a few threads at once.
#ifndef HYHOST_ROW_BANDS_H
#define HYHOST_ROW_BANDS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// A few threads that share a large image's rows with the thread that asks,
// started on the first large image. Each stage of a render that works in
// bands (the host's blends, the plug-in's pictures, the encoder's) has its
// own, so that one stage never waits for another's image.
class RowBands {
public:
    // The threads bear the name (15 characters at most) in tools like top.
    explicit RowBands(const char* name);
    ~RowBands();
    RowBands(const RowBands&) = delete;
    RowBands& operator=(const RowBands&) = delete;

    // Calls work(top, bottom) over bands of the rows [top, bottom) that
    // together cover each row once, and returns when all of them are done.
    // Below bytes of about half a megabyte the caller's thread does it all
    // in one call; above, the threads share the bands, unless they are busy
    // with another caller's rows, when the caller's thread does them all.
    // Each band must touch only its own rows.
    void Run(int top, int bottom, size_t bytes, const std::function<void(int, int)>& work);

    class Pool;

private:
    const char* name_;
    std::once_flag started_;
    std::unique_ptr<Pool> pool_;
};

// Run on the bands of the host's blends.
void ForRowBands(int top, int bottom, size_t bytes, const std::function<void(int, int)>& work);

#endif
