// muxed_file.cpp - the container of an encoded output, written through the
// temporary file's descriptor.
#include "muxed_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "codec_open.h"
#include "output_metadata.h"
#include "video_output.h"

bool MuxedFile::Open(const std::filesystem::path& target, std::string& error) {
    target_ = target;
    if (!CheckOutputFolder(target_, error)) return false;
    const AVOutputFormat* of = av_guess_format(nullptr, target_.c_str(), nullptr);
    if (!of) {
        error = "cannot tell the video format of " + target_.string() +
                " from its name (try .mp4, .mkv or .mov, or out_%04d.png for images)";
        return false;
    }
    // The muxer writes through the temporary file; one that opens files
    // of its own (playlists, segments, numbered images) would write
    // beside it, straight under the final names.
    if (of->flags & AVFMT_NOFILE) {
        error = "cannot write " + target_.string() + ": " +
                (std::string(of->name) == "image2" ? "an image holds one frame; name an image "
                                                     "sequence (out_%04d.png), or make a still "
                                                     "with hyhost thumbnail"
                                                   : "the " + std::string(of->name) +
                                                         " format writes files of its own; choose "
                                                         "one that makes one file (.mp4, .mkv, "
                                                         ".mov), or out_%04d.png for images");
        return false;
    }
    std::string why;
    if (!temp_.Create(target_.string(), target_.extension().string(), &why)) {
        error = "cannot write " + target_.string() + ": " + why;
        return false;
    }
    AVFormatContext* format = nullptr;
    const int r = avformat_alloc_output_context2(&format, of, nullptr, target_.c_str());
    format_.reset(format);
    if (r < 0) {
        error = "cannot set up " + target_.string();
        return false;
    }
    return true;
}

AVStream* MuxedFile::AddStream(const AVCodecContext* encoder) {
    AVStream* stream = avformat_new_stream(format_.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) return nullptr;
    stream->time_base = encoder->time_base;
    return stream;
}

void MuxedFile::Tag(const std::string& settingsRecord) { TagOutput(format_.get(), settingsRecord); }

bool MuxedFile::Start(bool rawVideo, int64_t layAheadBytes, std::string& error) {
    if (!openFileIO(rawVideo)) {
        error = "out of memory";
        return false;
    }
    const int r = avformat_write_header(format_.get(), nullptr);
    if (r < 0) {
        error = "cannot write " + target_.string() + ": " + AVErrorText(r);
        return false;
    }
    if (layAheadBytes > 0) layAhead_ = std::make_unique<FileLayAhead>(temp_.Fd(), layAheadBytes);
    WorkQueue::IdleStep layOut;
    if (layAhead_) layOut = [this] { return layAhead_->Step(writtenEnd_); };
    // Two packets in flight keep the writer busy; each more is a picture held.
    writer_ = std::make_unique<WorkQueue>(1, 2, "hyhost-write", std::move(layOut));
    return true;
}

// Muxing and writing go behind on a thread of their own: for raw video
// the write into the file is the costliest step.
bool MuxedFile::Submit(std::shared_ptr<AVPacket> packet, std::string& error) {
    return writer_->Submit(
        [this, packet](std::string& why) {
            const int written = av_interleaved_write_frame(format_.get(), packet.get());
            if (written < 0) why = "cannot write " + target_.string() + ": " + AVErrorText(written);
            return written >= 0;
        },
        error);
}

bool MuxedFile::Finish(std::string& error) {
    if (!writer_->Wait(error)) return false;
    writer_.reset();  // and its laying ahead: the trailer is written here
    int r = av_write_trailer(format_.get());
    if (r >= 0) {
        avio_flush(io_.get());
        r = io_->error;
    }
    if (r < 0) {
        error = "cannot finish " + target_.string() + ": " + AVErrorText(r);
        return false;
    }
    std::string why;
    if (!temp_.Commit(&why)) {
        error = "cannot move the finished video to " + target_.string() + ": " + why;
        return false;
    }
    return true;
}

// The muxer writes and seeks through the temporary file's descriptor:
// no name is opened twice, so nothing can be swapped in between.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int MuxedFile::writeBytes(void* opaque, const uint8_t* bytes, int size) {
#else
int MuxedFile::writeBytes(void* opaque, uint8_t* bytes, int size) {
#endif
    auto* self = static_cast<MuxedFile*>(opaque);
    const int fd = self->temp_.Fd();
    if (self->layAhead_) self->layAhead_->BeforeWrite(self->writtenEnd_);
    if (!platform::WriteAll(fd, bytes, size_t(size))) return AVERROR(errno);
    if (self->layAhead_)
        self->writtenEnd_ = std::max<int64_t>(self->writtenEnd_, ::lseek(fd, 0, SEEK_CUR));
    return size;
}

int64_t MuxedFile::seekBytes(void* opaque, int64_t offset, int whence) {
    const int fd = static_cast<MuxedFile*>(opaque)->temp_.Fd();
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

bool MuxedFile::openFileIO(bool direct) {
    constexpr int kBufferSize = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return false;
    io_.reset(avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, writeBytes, seekBytes));
    if (!io_) {
        av_free(buffer);  // not yet the context's
        return false;
    }
    // A raw video's packets, a frame each, go to the file as they are
    // rather than through a copy into the buffer.
    io_->direct = direct;
    format_->pb = io_.get();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}
