// frame_supplier.h - hands the host's frames out to the plug-in's GetFrame:
// decoded ahead on a thread of its own when the order is known (a render
// asks for its frames one after the other), read on demand otherwise.
#ifndef HYHOST_FRAME_SUPPLIER_H
#define HYHOST_FRAME_SUPPLIER_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame_source.h"

struct DeliveredFrame {
    int64_t number = -1;
    GWorldPtr image = nullptr;  // the receiver owns it
    std::vector<float> audio;
};

class FrameSupplier {
public:
    // reopen gives a second reader of the same clip for frames asked out of
    // the decoded-ahead order; it may be empty when there is none.
    FrameSupplier(FrameSource& source, std::function<std::unique_ptr<FrameSource>()> reopen);
    ~FrameSupplier();
    FrameSupplier(const FrameSupplier&) = delete;
    FrameSupplier& operator=(const FrameSupplier&) = delete;

    // Decodes frames first .. first + count - 1 at width x height ahead,
    // ReadAheadBytes() of them at most.
    void StartReadAhead(int64_t first, int64_t count, int width, int height);
    // Frame n at width x height; false with a message.
    bool Get(int64_t n, int width, int height, DeliveredFrame& out, std::string& error);
    const ClipInfo& Info() const { return source_.Info(); }
    // Takes back an image that was handed out, for a later frame of its size.
    void Recycle(GWorldPtr image);
    // What reading the clip met, from every reader. Ends the read-ahead:
    // for when no more frames are to be asked.
    InputReport Report();
    // After Report: frees the frames read ahead and kept for reuse, and the
    // second reader. The source itself may go after it; frames given back
    // later are still taken and freed with the supplier.
    void ReleaseFrames();

private:
    struct Item {
        DeliveredFrame frame;
        int width = 0, height = 0;
        std::string error;  // set when the frame could not be read
    };
    // A frame read whose picture is still to be converted into its image.
    struct Reading {
        Item item;
        FrameSource::PictureFinish finish;
    };
    void stopReadAhead();
    void readAhead(int64_t first, int64_t count, int width, int height);
    void convertAhead();
    bool readNow(FrameSource& from, int64_t n, int width, int height, DeliveredFrame& out,
                 std::string& error);
    GWorldPtr imageOfSize(int width, int height);

    FrameSource& source_;
    std::function<std::unique_ptr<FrameSource>()> reopen_;
    std::unique_ptr<FrameSource> randomAccess_;
    std::thread worker_;     // reads (decodes) ahead
    std::thread converter_;  // converts what worker_ read, in order, beside it
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Reading> converting_;
    bool converterBusy_ = false;
    bool readerDone_ = true;
    std::deque<Item> ready_;
    std::vector<GWorldPtr> spare_;  // released images, reused by the read-ahead
    size_t ahead_ = 1;              // frames decoded ahead at most
    bool stop_ = false;
    bool workerDone_ = true;
    bool readingAhead_ = false;
};

// The frames decoded ahead are held to this many bytes (and at least one
// frame): two 1080p frames, fewer of larger ones, more of small ones,
// counting those still being converted; one on a single usable CPU, where
// the stages cannot run at once. (A third 1080p frame raised the peak by 11
// MiB and made the render no faster.)
size_t ReadAheadBytes();

// A new 32-bit offscreen image of width x height; nil when out of memory.
GWorldPtr NewFrameImage(int width, int height);

#endif
