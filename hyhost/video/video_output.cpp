// video_output.cpp - encoded files through FFmpeg's libraries, written to
// a temporary file beside the target and put in its place at the end.
#include "video_output.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "file_lay_ahead.h"
#include "output_metadata.h"
#include "picture_convert.h"
#include "platform/TemporaryFile.h"
#include "png_sequence.h"
#include "work_queue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;

namespace {

// What a sound encoder's set-up may take (libvorbis's is a few megabytes).
constexpr size_t kSoundEncoderRoom = size_t(32) << 20;

// Whether the process's address space has room for bytes more: mapped and
// let go at once, so that it takes nothing.
bool haveRoomFor(size_t bytes) {
    void* room =
        ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, bytes);
    return true;
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::atomic<bool> gRawPicturesStraight{true};

}  // namespace

void SetRawPicturesStraightToMuxer(bool straight) { gRawPicturesStraight = straight; }

bool RawPicturesGoStraightToMuxer(int width, int height) {
    // The bytes the rawvideo encoder would copy a 4:2:0 picture into: the
    // planes one after another, rows without padding. Where that keeps
    // every row on the 64-byte bounds the converter writes best to, the
    // picture is made that way and is the packet.
    int rows[4] = {};
    if (width <= 0 || height <= 0 || av_image_fill_linesizes(rows, AV_PIX_FMT_YUV420P, width) < 0)
        return false;
    return rows[0] % 64 == 0 && rows[1] % 64 == 0 && rows[2] % 64 == 0;
}

bool CheckOutputFolder(const fs::path& target, std::string& error) {
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "cannot write " + target.string() + ": no folder " + dir.string();
        return false;
    }
    if (access(dir.c_str(), W_OK) != 0) {
        error =
            "cannot write " + target.string() + ": the folder " + dir.string() + " is not writable";
        return false;
    }
    return true;
}

namespace {

// ---- encoded files ---------------------------------------------------------

class EncodedFile : public VideoOutput {
public:
    ~EncodedFile() override {
        encoder_.reset();  // before what their jobs use; the encoder's jobs feed the writer
        writer_.reset();
        avformat_free_context(format_);
        if (io_) av_freep(&io_->buffer);
        avio_context_free(&io_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        for (AVFrame* p : pictures_) av_frame_free(&p);
        av_frame_free(&sound_);
        av_packet_free(&packet_);
        swr_free(&swr_);
        if (fifo_) av_audio_fifo_free(fifo_);
    }

    bool Open(const OutputSettings& settings, std::string& error) {
        target_ = settings.path;
        imageWidth_ = settings.width;
        imageHeight_ = settings.height;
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
            error =
                "cannot write " + target_.string() + ": " +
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
        if (avformat_alloc_output_context2(&format_, of, nullptr, target_.c_str()) < 0) {
            error = "cannot set up " + target_.string();
            return false;
        }
        if (!openVideo(settings, of, error)) return false;
        if (settings.withAudio && !openAudio(settings, of, error)) return false;
        if (!openFileIO()) {
            error = "out of memory";
            return false;
        }
        TagOutput(format_, settings.settingsRecord);
        int r = avformat_write_header(format_, nullptr);
        if (r < 0) {
            error = "cannot write " + target_.string() + ": " + avError(r);
            return false;
        }
        // A raw video's file takes at least its pictures' bytes: its writer
        // gets their pages ahead whenever it waits for packets.
        if (video_->codec_id == AV_CODEC_ID_RAWVIDEO && settings.frames > 0) {
            const int picture =
                av_image_get_buffer_size(video_->pix_fmt, video_->width, video_->height, 1);
            if (picture > 0)
                layAhead_ = std::make_unique<FileLayAhead>(temp_.Fd(), settings.frames * picture);
        }
        packet_ = av_packet_alloc();
        encoder_ = std::make_unique<WorkQueue>(1, 2, "hyhost-encode");
        WorkQueue::IdleStep layOut;
        if (layAhead_) layOut = [this] { return layAhead_->Step(writtenEnd_); };
        writer_ = std::make_unique<WorkQueue>(1, 4, "hyhost-write", std::move(layOut));
        return packet_ != nullptr;
    }

    void PrepareFrames() override {
        converter_.Prepare(AV_PIX_FMT_ARGB, imageWidth_, imageHeight_, video_->pix_fmt,
                           video_->width, video_->height);
        writablePicture();
    }

    bool WriteFrame(GWorldPtr image, const std::vector<float>& audio, std::string& error) override {
        AVFrame* picture = writablePicture();
        if (!picture) {
            error = "out of memory";
            return false;
        }
        AVFrame* source = WrapImage(image);
        const bool converted = source && converter_.Convert(source, picture);
        av_frame_free(&source);
        if (!converted) {
            error = "cannot convert pictures for the encoder";
            return false;
        }
        picture->pts = frames_++;
        // A segment starts on a key frame, so that segments join by stream copy.
        picture->pict_type = picture->pts == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        // The encoder works behind on a thread of its own while the next
        // frame is converted. The reference keeps the picture from being
        // reused until the encoder is done with it.
        std::shared_ptr<AVFrame> queued(av_frame_clone(picture),
                                        [](AVFrame* f) { av_frame_free(&f); });
        if (!queued) {
            error = "out of memory";
            return false;
        }
        return encoder_->Submit(
            [this, queued, sound = audio](std::string& why) {
                const bool video = rawStraight_ ? writePicture(queued.get(), why)
                                                : encode(video_, videoStream_, queued.get(), why);
                return video && (!audio_ || writeSound(sound, why));
            },
            error);
    }

    bool Finish(std::string& error) override {
        if (!encoder_->Wait(error)) return false;
        if (audio_) {
            if (!drainSound(true, error)) return false;
            if (!encode(audio_, audioStream_, nullptr, error)) return false;
        }
        if (!encode(video_, videoStream_, nullptr, error)) return false;
        if (!writer_->Wait(error)) return false;
        writer_.reset();  // and its laying ahead: the trailer is written here
        int r = av_write_trailer(format_);
        if (r >= 0) {
            avio_flush(io_);
            r = io_->error;
        }
        if (r < 0) {
            error = "cannot finish " + target_.string() + ": " + avError(r);
            return false;
        }
        std::string why;
        if (!temp_.Commit(&why)) {
            error = "cannot move the finished video to " + target_.string() + ": " + why;
            return false;
        }
        return true;
    }

private:
    // The muxer writes and seeks through the temporary file's descriptor:
    // no name is opened twice, so nothing can be swapped in between.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int writeBytes(void* opaque, const uint8_t* bytes, int size) {
#else
    static int writeBytes(void* opaque, uint8_t* bytes, int size) {
#endif
        auto* self = static_cast<EncodedFile*>(opaque);
        const int fd = self->temp_.Fd();
        if (self->layAhead_) self->layAhead_->BeforeWrite(self->writtenEnd_);
        if (!platform::WriteAll(fd, bytes, size_t(size))) return AVERROR(errno);
        if (self->layAhead_)
            self->writtenEnd_ = std::max<int64_t>(self->writtenEnd_, ::lseek(fd, 0, SEEK_CUR));
        return size;
    }
    static int64_t seekBytes(void* opaque, int64_t offset, int whence) {
        const int fd = static_cast<EncodedFile*>(opaque)->temp_.Fd();
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
        }
        const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }
    bool openFileIO() {
        constexpr int kBufferSize = 1 << 16;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (!buffer) return false;
        io_ = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, writeBytes, seekBytes);
        if (!io_) {
            av_free(buffer);
            return false;
        }
        // A raw video's packets, a frame each, go to the file as they are
        // rather than through a copy into the buffer.
        io_->direct = video_->codec_id == AV_CODEC_ID_RAWVIDEO;
        format_->pb = io_;
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;
        return true;
    }

    // A picture the encoder no longer holds. An encoder keeps a reference to
    // the frames it has not finished with; a few pictures in turn spare a
    // fresh allocation, and its page faults, per frame.
    AVFrame* writablePicture() {
        for (AVFrame* p : pictures_)
            if (av_frame_is_writable(p)) return p;
        AVFrame* p = av_frame_alloc();
        if (!p) return nullptr;
        p->format = video_->pix_fmt;
        p->width = video_->width;
        p->height = video_->height;
        const bool made = rawStraight_ ? packedBuffer(p) : av_frame_get_buffer(p, 0) >= 0;
        if (!made) {
            av_frame_free(&p);
            return nullptr;
        }
        pictures_.push_back(p);
        return p;
    }

    // A picture in one buffer, laid out as a raw video's packet, with the
    // zeroed padding after it that FFmpeg's packets have.
    static bool packedBuffer(AVFrame* p) {
        const AVPixelFormat format = AVPixelFormat(p->format);
        const int size = av_image_get_buffer_size(format, p->width, p->height, 1);
        if (size <= 0 ||
            !(p->buf[0] = av_buffer_alloc(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE)))
            return false;
        std::memset(p->buf[0]->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        return av_image_fill_arrays(p->data, p->linesize, p->buf[0]->data, format, p->width,
                                    p->height, 1) == size;
    }

    // A raw video's picture goes to the muxer as the packet the rawvideo
    // encoder would make of it, without that encoder's copy. The packet
    // holds the picture's buffer, so the picture is not reused before the
    // writer is done with it.
    bool writePicture(const AVFrame* picture, std::string& error) {
        std::shared_ptr<AVPacket> queued(av_packet_alloc(),
                                         [](AVPacket* p) { av_packet_free(&p); });
        if (!queued || !(queued->buf = av_buffer_ref(picture->buf[0]))) {
            error = "out of memory";
            return false;
        }
        queued->data = picture->data[0];
        queued->size = av_image_get_buffer_size(AVPixelFormat(picture->format), picture->width,
                                                picture->height, 1);
        queued->pts = queued->dts = picture->pts;
        queued->flags = AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(queued.get(), video_->time_base, videoStream_->time_base);
        queued->stream_index = videoStream_->index;
        return submitPacket(std::move(queued), error);
    }

    static const AVCodec* chooseVideoEncoder(const OutputSettings& s, const AVOutputFormat* of) {
        if (!s.codec.empty()) return avcodec_find_encoder_by_name(s.codec.c_str());
        if (of->video_codec == AV_CODEC_ID_H264)
            if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
        if (const AVCodec* c = avcodec_find_encoder(of->video_codec)) return c;
        return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    }

    // The format frames go to the encoder in: 4:2:0 where the encoder takes
    // it, as the ffmpeg command line is asked for. An odd width or height has
    // no whole 4:2:0 picture, so such a frame goes in the format FFmpeg's
    // tools choose for RGB frames among the encoder's formats that keep the
    // colour whole in that direction (yuv444p for H.264). NONE when the
    // encoder has no such format.
    static AVPixelFormat choosePixelFormat(const AVCodec* codec, int width, int height) {
        if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
        const AVPixelFormat* formats = codec->pix_fmts;
        if (width % 2 == 0 && height % 2 == 0) {
            for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p)
                if (*p == AV_PIX_FMT_YUV420P) return *p;
            return formats[0];
        }
        std::vector<AVPixelFormat> whole;
        for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
            const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*p);
            if (!d || (d->flags & AV_PIX_FMT_FLAG_HWACCEL)) continue;
            if ((width % 2 && d->log2_chroma_w) || (height % 2 && d->log2_chroma_h)) continue;
            // The full-range "J" formats are deprecated in favour of a range flag.
            if (*p == AV_PIX_FMT_YUVJ444P || *p == AV_PIX_FMT_YUVJ422P || *p == AV_PIX_FMT_YUVJ440P)
                continue;
            whole.push_back(*p);
        }
        if (whole.empty()) return AV_PIX_FMT_NONE;
        whole.push_back(AV_PIX_FMT_NONE);
        return avcodec_find_best_pix_fmt_of_list(whole.data(), AV_PIX_FMT_ARGB, 0, nullptr);
    }

    bool openVideo(const OutputSettings& s, const AVOutputFormat* of, std::string& error) {
        const AVCodec* codec = chooseVideoEncoder(s, of);
        if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
            error = "no video encoder named '" + s.codec + "' (see 'ffmpeg -encoders')";
            return false;
        }
        // Asked of the container now, the muxer would refuse it only at its header.
        if (avformat_query_codec(of, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
            error =
                "the " + std::string(of->name) + " format cannot hold " + codec->name + " video";
            return false;
        }
        video_ = avcodec_alloc_context3(codec);
        video_->width = s.width;
        video_->height = s.height;
        video_->time_base = AVRational{s.frameRate.den, s.frameRate.num};
        video_->framerate = AVRational{s.frameRate.num, s.frameRate.den};
        video_->pix_fmt = choosePixelFormat(codec, s.width, s.height);
        if (video_->pix_fmt == AV_PIX_FMT_NONE) {
            error = std::string("the encoder ") + codec->name +
                    " takes frames only with their colour at half resolution, which needs an even "
                    "width and "
                    "height, not " +
                    std::to_string(s.width) + "x" + std::to_string(s.height) +
                    " (choose one with --size, another encoder with --codec, or write an image "
                    "sequence)";
            return false;
        }
        rawStraight_ = codec->id == AV_CODEC_ID_RAWVIDEO && video_->pix_fmt == AV_PIX_FMT_YUV420P &&
                       gRawPicturesStraight && RawPicturesGoStraightToMuxer(s.width, s.height);
        video_->thread_count = 0;
        if (codec->id == AV_CODEC_ID_MPEG4) video_->bit_rate = int64_t(s.width) * s.height * 8;
        if (of->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!s.preset.empty()) av_opt_set(video_->priv_data, "preset", s.preset.c_str(), 0);
        if (s.crf >= 0) av_opt_set_int(video_->priv_data, "crf", s.crf, 0);
        int r = avcodec_open2(video_, codec, nullptr);
        if (r < 0) {
            error = std::string("cannot open the video encoder ") + codec->name + ": " + avError(r);
            return false;
        }
        videoStream_ = avformat_new_stream(format_, nullptr);
        avcodec_parameters_from_context(videoStream_->codecpar, video_);
        videoStream_->time_base = video_->time_base;
        videoStream_->avg_frame_rate = video_->framerate;

        return true;
    }

    // Sound is a bonus: a container whose sound encoder is missing gets none.
    // A sound encoder asked for by name is not: false with a message when it
    // is missing or the container cannot hold it.
    bool openAudio(const OutputSettings& settings, const AVOutputFormat* of, std::string& error) {
        const bool named = !settings.audioCodec.empty();
        if (!named && of->audio_codec == AV_CODEC_ID_NONE) return true;
        const AVCodec* codec = named ? avcodec_find_encoder_by_name(settings.audioCodec.c_str())
                                     : avcodec_find_encoder(of->audio_codec);
        if (named && (!codec || codec->type != AVMEDIA_TYPE_AUDIO)) {
            error = "no sound encoder named '" + settings.audioCodec +
                    "' (ffmpeg -encoders lists them)";
            return false;
        }
        if (named && avformat_query_codec(of, codec->id, FF_COMPLIANCE_NORMAL) != 1) {
            error = "the " + std::string(of->name) + " format cannot hold " + settings.audioCodec +
                    " sound";
            return false;
        }
        if (!codec) return true;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        // libvorbis does not check its allocations and crashes when one
        // fails: room for its set-up is asked for first, so that a process
        // near its memory limit fails here, in words.
        if (!ctx || !haveRoomFor(kSoundEncoderRoom)) {
            avcodec_free_context(&ctx);
            error = "out of memory for the sound encoder";
            return false;
        }
        ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        ctx->sample_rate = kAudioRate;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&ctx->ch_layout, &stereo);
        ctx->bit_rate = 160000;
        ctx->time_base = AVRational{1, kAudioRate};
        if (of->flags & AVFMT_GLOBALHEADER) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(ctx, codec, nullptr) < 0 ||
            swr_alloc_set_opts2(&swr_, &ctx->ch_layout, ctx->sample_fmt, kAudioRate, &stereo,
                                AV_SAMPLE_FMT_FLT, kAudioRate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0) {
            avcodec_free_context(&ctx);
            swr_free(&swr_);
            if (named) error = "cannot start the sound encoder " + settings.audioCodec;
            return !named;
        }
        audio_ = ctx;
        frameSize_ = audio_->frame_size > 0 ? audio_->frame_size : 1024;
        fifo_ = av_audio_fifo_alloc(audio_->sample_fmt, kAudioChannels, frameSize_ * 4);
        sound_ = av_frame_alloc();
        audioStream_ = avformat_new_stream(format_, nullptr);
        avcodec_parameters_from_context(audioStream_->codecpar, audio_);
        audioStream_->time_base = audio_->time_base;
        return true;
    }

    bool writeSound(const std::vector<float>& audio, std::string& error) {
        const int count = int(audio.size() / kAudioChannels);
        if (count > 0) {
            uint8_t** converted = nullptr;
            if (av_samples_alloc_array_and_samples(&converted, nullptr, kAudioChannels, count,
                                                   audio_->sample_fmt, 0) < 0) {
                error = "out of memory";
                return false;
            }
            const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(audio.data())};
            const int got = swr_convert(swr_, converted, count, in, count);
            if (got > 0) av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), got);
            av_freep(&converted[0]);
            av_freep(&converted);
        }
        return drainSound(false, error);
    }

    // Encodes whole encoder frames from the queue; at the end the rest too.
    bool drainSound(bool atEnd, std::string& error) {
        while (av_audio_fifo_size(fifo_) >= frameSize_ ||
               (atEnd && av_audio_fifo_size(fifo_) > 0)) {
            const int n = std::min(av_audio_fifo_size(fifo_), frameSize_);
            av_frame_unref(sound_);
            sound_->nb_samples = n;
            sound_->format = audio_->sample_fmt;
            sound_->sample_rate = kAudioRate;
            av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout);
            if (av_frame_get_buffer(sound_, 0) < 0) {
                error = "out of memory";
                return false;
            }
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(sound_->data), n);
            sound_->pts = samples_;
            samples_ += n;
            if (!encode(audio_, audioStream_, sound_, error)) return false;
        }
        return true;
    }

    bool encode(AVCodecContext* ctx, AVStream* stream, const AVFrame* frame, std::string& error) {
        int r = avcodec_send_frame(ctx, frame);
        if (r < 0 && r != AVERROR_EOF) {
            error = "cannot encode " + target_.string() + ": " + avError(r);
            return false;
        }
        while ((r = avcodec_receive_packet(ctx, packet_)) >= 0) {
            av_packet_rescale_ts(packet_, ctx->time_base, stream->time_base);
            packet_->stream_index = stream->index;
            std::shared_ptr<AVPacket> queued(av_packet_alloc(),
                                             [](AVPacket* p) { av_packet_free(&p); });
            if (!queued) {
                error = "out of memory";
                return false;
            }
            av_packet_move_ref(queued.get(), packet_);
            if (!submitPacket(std::move(queued), error)) return false;
        }
        if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
            error = "cannot encode " + target_.string() + ": " + avError(r);
            return false;
        }
        return true;
    }

    // Muxing and writing go behind on a thread of their own: for raw video
    // the write into the file is the costliest step.
    bool submitPacket(std::shared_ptr<AVPacket> queued, std::string& error) {
        return writer_->Submit(
            [this, queued](std::string& why) {
                const int written = av_interleaved_write_frame(format_, queued.get());
                if (written < 0) why = "cannot write " + target_.string() + ": " + avError(written);
                return written >= 0;
            },
            error);
    }

    fs::path target_;
    platform::TemporaryFile temp_;            // removed unless committed
    std::unique_ptr<FileLayAhead> layAhead_;  // a raw video's; used on the writer's thread
    int64_t writtenEnd_ = 0;                  // the furthest the writes have reached
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    std::vector<AVFrame*> pictures_;
    AVFrame* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    PictureConverter converter_{PictureConverter::For::Encoder};
    int imageWidth_ = 0, imageHeight_ = 0;  // the rendered images'
    SwrContext* swr_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    bool rawStraight_ = false;  // raw video pictures are their packets
    int frameSize_ = 1024;
    int64_t frames_ = 0;
    int64_t samples_ = 0;
    std::unique_ptr<WorkQueue> encoder_;  // one thread: frames are encoded in order
    std::unique_ptr<WorkQueue> writer_;   // one thread: packets are muxed in order
};

}  // namespace

bool IsImageSequence(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    return path.find('%') != std::string::npos && (ext == ".png" || ext == ".PNG");
}

std::vector<std::string> OutputFileNames(const std::string& path, int64_t frames) {
    if (!IsImageSequence(path)) return {path};
    const fs::path pattern(path);
    std::vector<std::string> names;
    char name[4096];
    for (int64_t n = 1; n <= frames && n <= 0x7fffffff; ++n) {
        if (av_get_frame_filename2(name, sizeof name, pattern.filename().c_str(), int(n), 0) < 0)
            break;
        names.push_back((pattern.parent_path() / name).string());
    }
    return names;
}

std::unique_ptr<VideoOutput> OpenVideoOutput(const OutputSettings& settings, std::string& error) {
    av_log_set_level(AV_LOG_FATAL);  // hyhost says what failed in its own words
    if (IsImageSequence(settings.path)) return OpenPNGSequence(settings, error);
    auto out = std::make_unique<EncodedFile>();
    if (!out->Open(settings, error)) return nullptr;
    return out;
}
