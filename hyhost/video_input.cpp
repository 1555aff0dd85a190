// video_input.cpp - clips read through FFmpeg's libraries: demuxing,
// decoding with the send/receive API, conversion to the plug-in's pixel
// format at the asked size, sound resampled to interleaved stereo float.
//
// Frames are numbered from 0 in decoding order. Reading the next frame
// decodes on; any other frame seeks to the key frame before it and decodes
// up to it. Sound is kept in a queue from the first sample still needed.
#include <deque>
#include <filesystem>

#include "frame_source.h"
#include "picture_convert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Frames further ahead than this are reached by seeking rather than decoding on.
constexpr int64_t kSeekAhead = 48;
// Video packets read ahead while looking for a frame's sound, at most.
constexpr size_t kMaxQueuedPackets = 512;

// Reads one clip front to back with a single demuxer that feeds two decoders. Open sets everything
// up. ReadFrame then seeks if it must, decodes to the wanted picture, converts it and takes its
// sound, in that order. Looking for sound can demux past the current picture, so video packets
// wait in videoPackets_ until the decoder asks for them. All calls share one read position, so two
// threads must not use the same object at once.
class VideoFile : public FrameSource {
public:
    // Also runs after an Open that stopped halfway: the pointers start as null and FFmpeg's free
    // functions accept a pointer to null. Packets still queued belong to this object and go here
    // too.
    ~VideoFile() override {
        for (AVPacket* p : videoPackets_) av_packet_free(&p);
        av_packet_free(&packet_);
        av_frame_free(&frame_);
        av_frame_free(&audioFrame_);
        swr_free(&swr_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        avformat_close_input(&format_);
    }

    bool Open(const std::string& path, std::string& error) {
        info_.name = path;
        // A percent sign marks a numbered image sequence such as shot%04d.png. The pattern itself
        // names no file on disk, so the existence check is skipped and opening it decides.
        const bool sequence = path.find('%') != std::string::npos;
        std::error_code ec;
        if (!sequence && !std::filesystem::exists(path, ec)) {
            error = "no such clip: " + path;
            return false;
        }
        int r = avformat_open_input(&format_, path.c_str(), nullptr, nullptr);
        if (r < 0) {
            error = "cannot read the clip " + path + ": " + avError(r);
            return false;
        }
        r = avformat_find_stream_info(format_, nullptr);
        if (r < 0) {
            error = "cannot read the clip " + path + ": " + avError(r);
            return false;
        }
        videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex_ < 0) {
            error = "the clip " + path + " has no video stream";
            return false;
        }
        if (!openDecoder(videoIndex_, video_, error)) return false;
        // Passing the video stream as the related one makes FFmpeg prefer sound from the same
        // programme when a file carries several.
        audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
        if (audioIndex_ >= 0 && !openAudio()) audioIndex_ = -1;  // a clip without usable sound still plays

        AVStream* vs = format_->streams[videoIndex_];
        // The average rate is preferred, then the stream's base rate, then 25 frames a second.
        // Seeking, frame numbering and each frame's share of the sound all use this rate, so it
        // must be positive.
        AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
        info_.frameRate = Rational{rate.num, rate.den};
        info_.width = video_->width;
        info_.height = video_->height;
        info_.hasAudio = audioIndex_ >= 0;
        if (info_.width <= 0 || info_.height <= 0 || info_.width > 8192 || info_.height > 8192) {
            error = "the clip " + path + " has no usable picture size";
            return false;
        }
        // Time of frame 0 in the video stream's time base. seek adds it, indexOf subtracts it, and
        // appendSound measures the sound from it, so a clip whose times do not start at zero is
        // still numbered from 0.
        videoStart_ = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
        // nb_frames is 0 when the container does not know the count; only then is the whole file
        // read through.
        info_.frameCount = vs->nb_frames > 0 ? vs->nb_frames : countFrames(path);
        if (info_.frameCount <= 0) {
            error = "the clip " + path + " has no frames";
            return false;
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        audioFrame_ = av_frame_alloc();
        return packet_ && frame_ && audioFrame_;
    }

    const ClipInfo& Info() const override { return info_; }

    bool ReadFrame(int64_t n, GWorldPtr image, std::vector<float>& audio,
                   std::string& error) override {
        if (n < 0 || n >= info_.frameCount) {
            error = "frame " + std::to_string(n) + " is outside the clip (0 to " +
                    std::to_string(info_.frameCount - 1) + ")";
            return false;
        }
        // nextIndex_ is the frame that decoding on would give. After frame 10 it is 11, so 11 to
        // 59 are reached by decoding on, while 60, or 10 again, needs a seek. A negative value
        // means an earlier seek never got as far as a picture, so the position is unknown.
        if (n < nextIndex_ || n > nextIndex_ + kSeekAhead || nextIndex_ < 0) {
            if (!seek(n, error)) return false;
        }
        if (!decodeVideoUpTo(n, error)) return false;
        if (!convert(image, error)) return false;
        takeAudio(n, audio);
        return true;
    }

private:
    // ctx refers to the member itself, so a context that was allocated but could not be opened is
    // still freed by the destructor.
    bool openDecoder(int index, AVCodecContext*& ctx, std::string& error) {
        AVStream* s = format_->streams[index];
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        if (!codec) {
            error = "no decoder for the video of " + info_.name;
            return false;
        }
        ctx = avcodec_alloc_context3(codec);
        if (!ctx || avcodec_parameters_to_context(ctx, s->codecpar) < 0) {
            error = "cannot set up the decoder for " + info_.name;
            return false;
        }
        ctx->thread_count = 0;  // as many as the machine has
        const int r = avcodec_open2(ctx, codec, nullptr);
        if (r < 0) {
            error = "cannot open the decoder for " + info_.name + ": " + avError(r);
            return false;
        }
        return true;
    }

    bool openAudio() {
        std::string ignored;
        if (!openDecoder(audioIndex_, audio_, ignored)) return false;
        // The output is packed float, both channels interleaved in one plane, which is why
        // appendSound hands swr_convert a single output pointer.
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kAudioRate, &audio_->ch_layout,
                                audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0)
            return false;
        return swr_init(swr_) >= 0;
    }

    // Counts the video packets when the container does not say.
    int64_t countFrames(const std::string& path) {
        // Uses a demuxer of its own, so that counting to the end leaves the read position of
        // format_ where it was.
        AVFormatContext* f = nullptr;
        if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return 0;
        int64_t count = 0;
        AVPacket* p = av_packet_alloc();
        while (p && av_read_frame(f, p) >= 0) {
            if (p->stream_index == videoIndex_) ++count;
            av_packet_unref(p);
        }
        av_packet_free(&p);
        avformat_close_input(&f);
        return count;
    }

    bool seek(int64_t n, std::string& error) {
        AVStream* vs = format_->streams[videoIndex_];
        // A frame lasts den/num seconds. At 30000/1001 with a time base of 1/90000, frame 30 lies
        // 30 x 1001 / 30000 x 90000 = 90090 ticks after videoStart_.
        const int64_t ts = videoStart_ + av_rescale_q(n, AVRational{info_.frameRate.den, info_.frameRate.num},
                                                      vs->time_base);
        const int r = av_seek_frame(format_, videoIndex_, ts, AVSEEK_FLAG_BACKWARD);
        if (r < 0 && n > 0) {
            error = "cannot seek to frame " + std::to_string(n) + " of " + info_.name + ": " + avError(r);
            return false;
        }
        // The decoders still hold pictures and sound from the old position, and one that was
        // drained at the end of the file takes no more packets until it is flushed.
        avcodec_flush_buffers(video_);
        if (audio_) avcodec_flush_buffers(audio_);
        for (AVPacket* p : videoPackets_) av_packet_free(&p);
        videoPackets_.clear();
        sound_.clear();
        // Makes appendSound place the next samples by their time again, since they no longer
        // follow on from those queued before.
        soundStart_ = -1;
        demuxEnded_ = videoFlushed_ = false;
        nextIndex_ = -1;  // known again from the first frame's time
        return true;
    }

    int64_t indexOf(const AVFrame* f) const {
        const int64_t pts = f->best_effort_timestamp;
        // A picture without a time is taken to follow the one before it.
        if (pts == AV_NOPTS_VALUE) return nextIndex_ < 0 ? 0 : nextIndex_;
        const AVRational tb = format_->streams[videoIndex_]->time_base;
        const double seconds = double(pts - videoStart_) * av_q2d(tb);
        // Rounding absorbs coarse time bases: in milliseconds at 30 frames a second, frame 1 is
        // stamped 33, which gives 0.99 and so 1. Cutting off the fraction would number it 0.
        return int64_t(std::llround(seconds * info_.frameRate.Value()));
    }

    // Reads one packet: video packets wait in a queue for the decoder,
    // sound is decoded at once. False at the end of the file.
    bool demuxOne() {
        if (demuxEnded_) return false;
        const int r = av_read_frame(format_, packet_);
        if (r < 0) {
            // Any read error counts as the end, not only a true end of file. The flag also makes
            // sure the sound decoder is drained just once until the next seek.
            demuxEnded_ = true;
            // A null packet drains the decoder, so the last sound it was holding back reaches the
            // queue.
            if (audio_) decodeSound(nullptr);
            return false;
        }
        if (packet_->stream_index == videoIndex_) {
            // packet_ is emptied and reused for the next read, so the queue needs a packet of its
            // own. decodeVideoUpTo, seek or the destructor frees it.
            videoPackets_.push_back(av_packet_clone(packet_));
        } else if (packet_->stream_index == audioIndex_) {
            decodeSound(packet_);
        }
        av_packet_unref(packet_);
        return true;
    }

    void decodeSound(const AVPacket* p) {
        if (avcodec_send_packet(audio_, p) < 0) return;  // a broken sound packet is left out
        // Takes out all the decoder has ready after each packet, so that it has room for the next
        // one.
        while (avcodec_receive_frame(audio_, audioFrame_) >= 0) {
            appendSound(audioFrame_);
            av_frame_unref(audioFrame_);
        }
    }

    void appendSound(const AVFrame* f) {
        // Only the first samples are placed by time. Later ones are joined end to end, so their
        // place follows from the number of samples before them.
        if (soundStart_ < 0) {
            // Place the first samples after a seek or at the start by their time.
            const AVRational tb = format_->streams[audioIndex_]->time_base;
            const int64_t pts = f->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : f->best_effort_timestamp;
            const AVRational vtb = format_->streams[videoIndex_]->time_base;
            // The video's start in the sound's time base, so that sample 0 falls together with
            // frame 0. A video start of 3600 at 1/90000 is 1920 at 1/48000, and sound stamped 1920
            // there becomes sample 0.
            const int64_t start = av_rescale_q(videoStart_, vtb, tb);
            soundStart_ = av_rescale_q(pts - start, tb, AVRational{1, kAudioRate});
        }
        // An upper bound that includes samples the resampler still holds; the real number is what
        // swr_convert returns, and only that many are kept.
        const int maxOut = swr_get_out_samples(swr_, f->nb_samples);
        if (maxOut <= 0) return;
        std::vector<float> out(size_t(maxOut) * kAudioChannels);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const int got = swr_convert(swr_, outPlanes, maxOut, const_cast<const uint8_t**>(f->extended_data),
                                    f->nb_samples);
        if (got > 0) sound_.insert(sound_.end(), out.begin(), out.begin() + got * kAudioChannels);
    }

    // Decodes until frame n is in frame_.
    bool decodeVideoUpTo(int64_t n, std::string& error) {
        while (true) {
            // Asks for a picture before sending anything. A packet is sent only once the decoder
            // wants input, as one packet may yield no picture yet or several.
            int r = avcodec_receive_frame(video_, frame_);
            if (r == 0) {
                const int64_t index = indexOf(frame_);
                // Kept up to date for skipped pictures too, so the position stays right if
                // decoding fails further on.
                nextIndex_ = index + 1;
                if (index >= n) return true;  // a seek that lands late gives the next frame
                // Pictures before n must be decoded, since later ones may be predicted from them,
                // but they are dropped without being converted.
                av_frame_unref(frame_);
                continue;
            }
            if (r == AVERROR_EOF) {
                error = "the clip " + info_.name + " ends before frame " + std::to_string(n) +
                        " (it is truncated or its frame count is wrong)";
                return false;
            }
            if (r != AVERROR(EAGAIN)) {
                error = "cannot decode frame " + std::to_string(n) + " of " + info_.name + ": " + avError(r);
                return false;
            }
            // Sound packets met on the way are decoded and queued by demuxOne, so much of the
            // frame's sound is often there before takeAudio looks for it.
            while (videoPackets_.empty() && demuxOne()) {
            }
            if (videoPackets_.empty()) {
                if (videoFlushed_) {
                    error = "the clip " + info_.name + " ends before frame " + std::to_string(n);
                    return false;
                }
                // The file is read out, but the decoder may still hold delayed pictures. One null
                // packet makes it give them up, after which it reports the end.
                videoFlushed_ = true;
                avcodec_send_packet(video_, nullptr);
                continue;
            }
            AVPacket* p = videoPackets_.front();
            videoPackets_.pop_front();
            r = avcodec_send_packet(video_, p);
            av_packet_free(&p);
            // A damaged packet costs only its own pictures; decoding goes on with the next.
            if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR(EAGAIN)) {
                error = "cannot decode " + info_.name + ": " + avError(r);
                return false;
            }
        }
    }

    bool convert(GWorldPtr image, std::string& error) {
        AVFrame* target = WrapImage(image);
        const bool ok = target && converter_.Convert(frame_, target);
        av_frame_free(&target);
        // frame_ is emptied whether or not the conversion worked, so asking for the same frame
        // again has to decode it again.
        av_frame_unref(frame_);
        if (!ok) error = "cannot convert the pictures of " + info_.name;
        return ok;
    }

    // The sound of frame n: demuxes on until it is all there (or the file
    // ends), hands it out, and forgets what lies before the next frame.
    void takeAudio(int64_t n, std::vector<float>& audio) {
        const int64_t first = AudioSampleAt(n, info_.frameRate);
        const int64_t count = AudioSamplesOfFrame(n, info_.frameRate);
        // Starts as silence at the full length, so a clip without sound, a gap or an early end
        // still gives the frame its exact number of samples.
        audio.assign(size_t(count) * kAudioChannels, 0.0f);
        if (!audio_) return;
        auto soundEnd = [&] { return soundStart_ + int64_t(sound_.size() / kAudioChannels); };
        // Sound that stops early must not pull the rest of the video into memory.
        while ((soundStart_ < 0 || soundEnd() < first + count) &&
               videoPackets_.size() < kMaxQueuedPackets && demuxOne()) {
        }
        if (soundStart_ < 0) return;
        for (int64_t i = 0; i < count; ++i) {
            // Position within the queue: if the frame starts at sample 1920 and the queue at 1900,
            // its first sample is number 20. Samples outside the queue stay silent.
            const int64_t at = first + i - soundStart_;
            if (at < 0 || at >= int64_t(sound_.size() / kAudioChannels)) continue;
            for (int c = 0; c < kAudioChannels; ++c)
                audio[size_t(i) * kAudioChannels + c] = sound_[size_t(at) * kAudioChannels + c];
        }
        // If the frame covers samples 1920 to 3839 and the queue starts at 1920, 1920 samples go
        // and soundStart_ becomes 3840. A shorter queue is emptied, and one that starts after the
        // frame gives a negative number and is left alone. Sound of frames skipped by decoding on
        // goes the same way.
        const int64_t drop = std::min<int64_t>(first + count - soundStart_, int64_t(sound_.size() / kAudioChannels));
        if (drop > 0) {
            sound_.erase(sound_.begin(), sound_.begin() + drop * kAudioChannels);
            soundStart_ += drop;
        }
    }

    ClipInfo info_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    PictureConverter converter_;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* audioFrame_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    int64_t videoStart_ = 0;
    // Starts at 0, so the first frames of a newly opened clip are read without a seek.
    int64_t nextIndex_ = 0;
    std::deque<AVPacket*> videoPackets_;
    bool demuxEnded_ = false;
    bool videoFlushed_ = false;
    // Interleaved floats, kAudioChannels to a sample, so sizes are divided by that before being
    // compared with sample numbers.
    std::deque<float> sound_;
    int64_t soundStart_ = -1;  // sample number of sound_'s first sample
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideoFile(const std::string& path, std::string& error) {
    // This level holds for the whole process, not just for this clip.
    av_log_set_level(AV_LOG_FATAL);  // hyhost says what failed in its own words
    auto file = std::make_unique<VideoFile>();
    if (!file->Open(path, error)) return nullptr;
    return file;
}
