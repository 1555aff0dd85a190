// muxed_file.h - an encoded output's container: its muxer, which writes
// through a temporary file beside the target (renamed over it when the
// file is finished, removed otherwise), and the thread packets are muxed
// and written on.
#ifndef HYHOST_MUXED_FILE_H
#define HYHOST_MUXED_FILE_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "av_handles.h"
#include "file_lay_ahead.h"
#include "platform/TemporaryFile.h"
#include "work_queue.h"

class MuxedFile {
public:
    // Finds the container for the target's name and creates the temporary
    // file beside it; false with a message.
    bool Open(const std::filesystem::path& target, std::string& error);
    const std::filesystem::path& Target() const { return target_; }
    const AVOutputFormat* Format() const { return format_->oformat; }
    // A stream for the opened encoder's packets; null when out of memory.
    AVStream* AddStream(const AVCodecContext* encoder);
    // The settings the render used, as the container's tag (before Start).
    void Tag(const std::string& settingsRecord);
    // Writes the header once the streams are added. Raw video's packets
    // (rawVideo) go to the file without a copy into the buffer, and
    // layAheadBytes of the file (0 for none) get their pages ahead.
    bool Start(bool rawVideo, int64_t layAheadBytes, std::string& error);
    // The packet, muxed and written behind on the writer's thread, in order.
    bool Submit(std::shared_ptr<AVPacket> packet, std::string& error);
    // Waits for the packets, writes the trailer and renames the file into place.
    bool Finish(std::string& error);

private:
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int writeBytes(void* opaque, const uint8_t* bytes, int size);
#else
    static int writeBytes(void* opaque, uint8_t* bytes, int size);
#endif
    static int64_t seekBytes(void* opaque, int64_t offset, int whence);
    bool openFileIO(bool direct);

    std::filesystem::path target_;
    platform::TemporaryFile temp_;            // removed unless committed
    std::unique_ptr<FileLayAhead> layAhead_;  // a raw video's; used on the writer's thread
    int64_t writtenEnd_ = 0;                  // the furthest the writes have reached
    IOHandle io_;
    OutputFormatHandle format_;          // goes before io_, which it writes through
    std::unique_ptr<WorkQueue> writer_;  // one thread: packets are muxed in order; goes first
};

#endif
