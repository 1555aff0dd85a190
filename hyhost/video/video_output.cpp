// video_output.cpp - encoded files through FFmpeg's libraries, put together
// from the container and its temporary file (muxed_file), the encoders
// (encoder_setup, stream_encoder, sound_encoder) and the pictures'
// conversion; and which writer an output name gets.
#include "video_output.h"
#include "video_testing.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <vector>

#include "encoder_setup.h"
#include "muxed_file.h"
#include "picture_convert.h"
#include "png_sequence.h"
#include "sound_encoder.h"
#include "stream_encoder.h"
#include "work_queue.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace fs = std::filesystem;

namespace {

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

// An encoded file: the plug-in's images converted for the video encoder,
// their sound for the sound encoder, both on the encoder's thread, and the
// packets muxed behind on the file's own.
class EncodedFile : public VideoOutput {
public:
    bool Open(const OutputSettings& settings, std::string& error) {
        imageWidth_ = settings.width;
        imageHeight_ = settings.height;
        if (!file_.Open(settings.path, error)) return false;
        const AVOutputFormat* of = file_.Format();
        CodecHandle video = OpenVideoEncoder(settings, of, error);
        if (!video) return false;
        rawStraight_ = video->codec_id == AV_CODEC_ID_RAWVIDEO &&
                       video->pix_fmt == AV_PIX_FMT_YUV420P && gRawPicturesStraight &&
                       RawPicturesGoStraightToMuxer(settings.width, settings.height);
        if (!video_.Start(std::move(video), file_)) {
            error = "out of memory";
            return false;
        }
        video_.Stream()->avg_frame_rate = video_.Context()->framerate;
        if (settings.withAudio) {
            std::string why;
            CodecHandle sound = OpenSoundEncoder(settings, of, why);
            if (!why.empty()) {
                error = why;
                return false;
            }
            if (sound && !sound_.Start(std::move(sound), file_, settings.audioCodec, error))
                return false;
        }
        // A raw video's file takes at least its pictures' bytes: its writer
        // gets their pages ahead whenever it waits for packets.
        const AVCodecContext* v = video_.Context();
        const bool raw = v->codec_id == AV_CODEC_ID_RAWVIDEO;
        int64_t layAhead = 0;
        if (raw && settings.frames > 0) {
            const int picture = av_image_get_buffer_size(v->pix_fmt, v->width, v->height, 1);
            if (picture > 0) layAhead = settings.frames * picture;
        }
        file_.Tag(settings.settingsRecord);
        if (!file_.Start(raw, layAhead, error)) return false;
        encoder_ = std::make_unique<WorkQueue>(1, 2, "hyhost-encode");
        return true;
    }

    void PrepareFrames() override {
        const AVCodecContext* v = video_.Context();
        converter_.Prepare(AV_PIX_FMT_ARGB, imageWidth_, imageHeight_, v->pix_fmt, v->width,
                           v->height);
        writablePicture();
    }

    bool WriteFrame(GWorldPtr image, const std::vector<float>& audio, std::string& error) override {
        AVFrame* picture = writablePicture();
        if (!picture) {
            error = "out of memory";
            return false;
        }
        const FrameHandle source = WrapImage(image);
        if (!source || !converter_.Convert(source.get(), picture)) {
            error = "cannot convert pictures for the encoder";
            return false;
        }
        picture->pts = frames_++;
        // A segment starts on a key frame, so that segments join by stream copy.
        picture->pict_type = picture->pts == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        // The encoder works behind on a thread of its own while the next
        // frame is converted. The reference keeps the picture from being
        // reused until the encoder is done with it.
        std::shared_ptr<AVFrame> queued(av_frame_clone(picture), AVFreeFrame());
        if (!queued) {
            error = "out of memory";
            return false;
        }
        return encoder_->Submit(
            [this, queued, sound = audio](std::string& why) {
                const bool video = rawStraight_ ? writePicture(queued.get(), why)
                                                : video_.Encode(queued.get(), why);
                return video && (!sound_.Active() || sound_.Write(sound, why));
            },
            error);
    }

    bool Finish(std::string& error) override {
        if (!encoder_->Wait(error)) return false;
        if (sound_.Active() && !sound_.Finish(error)) return false;
        return video_.Encode(nullptr, error) && file_.Finish(error);
    }

private:
    // A picture the encoder no longer holds. An encoder keeps a reference to
    // the frames it has not finished with; a few pictures in turn spare a
    // fresh allocation, and its page faults, per frame.
    AVFrame* writablePicture() {
        for (const FrameHandle& p : pictures_)
            if (av_frame_is_writable(p.get())) return p.get();
        FrameHandle p = NewFrame();
        if (!p) return nullptr;
        const AVCodecContext* v = video_.Context();
        p->format = v->pix_fmt;
        p->width = v->width;
        p->height = v->height;
        const bool made =
            rawStraight_ ? packedBuffer(p.get()) : av_frame_get_buffer(p.get(), 0) >= 0;
        if (!made) return nullptr;
        pictures_.push_back(std::move(p));
        return pictures_.back().get();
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
        std::shared_ptr<AVPacket> queued(av_packet_alloc(), AVFreePacket());
        if (!queued || !(queued->buf = av_buffer_ref(picture->buf[0]))) {
            error = "out of memory";
            return false;
        }
        queued->data = picture->data[0];
        queued->size = av_image_get_buffer_size(AVPixelFormat(picture->format), picture->width,
                                                picture->height, 1);
        queued->pts = queued->dts = picture->pts;
        queued->flags = AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(queued.get(), video_.Context()->time_base, video_.Stream()->time_base);
        queued->stream_index = video_.Stream()->index;
        return file_.Submit(std::move(queued), error);
    }

    // Declared in the order they are needed: the encoder's jobs use the
    // encoders, which feed the file, so the queue goes first and the file last.
    MuxedFile file_;
    StreamEncoder video_;
    SoundEncoder sound_;
    std::vector<FrameHandle> pictures_;
    PictureConverter converter_{PictureConverter::For::Encoder};
    int imageWidth_ = 0, imageHeight_ = 0;  // the rendered images'
    bool rawStraight_ = false;              // raw video pictures are their packets
    int64_t frames_ = 0;
    std::unique_ptr<WorkQueue> encoder_;  // one thread: frames are encoded in order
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
