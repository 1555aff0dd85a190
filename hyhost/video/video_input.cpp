// video_input.cpp - clips read through FFmpeg's libraries: demuxing (or
// the files of an image sequence), decoding with the send/receive API, the
// clip's timing kept at a constant rate, conversion to the plug-in's pixel
// format at the asked size, sound resampled to interleaved stereo float.
//
// Frame n is the picture showing at n / rate after the clip's start: each
// decoded picture takes the frame its timestamp rounds to, the last one to
// arrive for a frame wins (the others are dropped), and a frame no picture
// takes repeats the one before, as FFmpeg's fps conversion does. Timestamps
// that go back are followed the same way. Reading on decodes on; any other
// frame seeks to the key frame before it and decodes up to it. Pictures
// that fail to decode, decode with errors, or are missing are counted, not
// hidden. Sound is kept in a queue from the first sample still needed.
#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <numeric>
#include <thread>

#include "frame_source.h"
#include "image_sequence.h"
#include "input_access.h"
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
// Video packets read ahead while looking for a frame's sound, at most: by
// count for small packets, by bytes for raw video's big ones.
constexpr size_t kMaxQueuedPackets = 512;
constexpr size_t kMaxQueuedPacketBytes = size_t(32) << 20;
// Threads decoding pictures: one a core, eight at most. Each holds pictures
// of its own, so that a 1080p render peaks about 25 MiB higher with eight
// than with four; with the pictures converted in bands on either side of
// the plug-in, four left the plug-in waiting for its frames a third of the
// time, eight keep ahead of it.
int pictureThreads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }
// A frame rate beyond this is a timestamp resolution, not the clip's rate.
constexpr double kMaxFrameRate = 240;
// An image sequence plays at FFmpeg's rate for them.
constexpr AVRational kSequenceRate{25, 1};
// Sound read before the first sample wanted after a seek: a sound frame for
// the decoder to settle (its first frame lacks the overlap of the one
// before), up to one period of the two sample rates for the resampler's
// phase, and its filter's length.
constexpr double kSoundLeadSeconds = 0.1;
// Decoding errors in a row after which the clip is given up.
constexpr int kMaxErrorsInARow = 1000;

// Formats whose clock may start again (MPEG-TS, FLV: recordings joined
// end to end) are read as FFmpeg's tools read them, as one timeline: a
// jump back, or far on, shifts the rest of the file to follow on.
class TimestampStitcher {
public:
    // Jumps are looked for in the video stream's times only, so that every
    // reading of the clip finds the same ones; the shift applies to all.
    void Reset(const AVFormatContext* f, int videoIndex) {
        enabled_ = f->iformat && (f->iformat->flags & AVFMT_TS_DISCONT);
        video_ = videoIndex;
        offset_ = 0;
        seen_ = false;
    }
    int64_t Joins() const { return joins_; }

    // Shifts the packet's times onto the one timeline.
    void Mend(AVPacket* p, const AVStream* s) {
        if (!enabled_) return;
        const AVRational us = AV_TIME_BASE_Q;
        if (p->dts != AV_NOPTS_VALUE && p->stream_index == video_) {
            int64_t dts = av_rescale_q(p->dts, s->time_base, us) + offset_;
            const int64_t delta = dts - next_;
            if (seen_ && (delta < -kJump || delta > kJump || dts + kBack < last_)) {
                offset_ -= delta;
                dts -= delta;
                ++joins_;
            }
            seen_ = true;
            last_ = dts;
            next_ = dts + av_rescale_q(p->duration, s->time_base, us);
        }
        const int64_t shift = av_rescale_q(offset_, us, s->time_base);
        if (p->dts != AV_NOPTS_VALUE) p->dts += shift;
        if (p->pts != AV_NOPTS_VALUE) p->pts += shift;
    }

private:
    static constexpr int64_t kJump = 10 * int64_t(AV_TIME_BASE);  // FFmpeg's tools' threshold
    static constexpr int64_t kBack = AV_TIME_BASE / 10;
    bool enabled_ = false;
    int video_ = -1;
    int64_t offset_ = 0;  // microseconds added to every time from here on
    int64_t joins_ = 0;
    bool seen_ = false;  // a video time has been seen since the start or a seek
    int64_t next_ = 0;   // the video time expected next, and the last one seen
    int64_t last_ = 0;
};

// A decoded picture and the frames of the clip it covers.
struct Picture {
    AVFrame* frame = nullptr;
    int64_t slot = 0;     // the frame its timestamp rounds to
    int64_t endSlot = 0;  // the frame its duration ends at
    bool damaged = false;
    bool shown = false;
    void Clear() {
        av_frame_free(&frame);
        *this = Picture{};
    }
};

class VideoFile : public FrameSource {
public:
    explicit VideoFile(const InputOptions& options, const std::string& name)
        : guard_(options, name) {}
    ~VideoFile() override {
        held_.Clear();
        next_.Clear();
        for (AVPacket* p : videoPackets_) av_packet_free(&p);
        av_packet_free(&packet_);
        av_frame_free(&audioFrame_);
        swr_free(&swr_);
        avcodec_free_context(&video_);
        avcodec_free_context(&audio_);
        avformat_close_input(&format_);
    }

    bool Open(const std::string& path, std::string& error) {
        info_.name = path;
        packet_ = av_packet_alloc();
        audioFrame_ = av_frame_alloc();
        if (!packet_ || !audioFrame_) {
            error = "out of memory opening " + path;
            return false;
        }
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && ImageSequence::IsPattern(path) &&
            !InputGuard::NamesProtocol(path))
            return openSequence(path, error);
        if (!guard_.Resolve(path, error) || !guard_.OpenFormat(format_, error)) return false;
        return openClip(error);
    }

    const ClipInfo& Info() const override { return info_; }
    InputReport Report() const override {
        InputReport r = report_;
        r.joins = joins_;
        return r;
    }

    bool ReadFrame(int64_t n, GWorldPtr image, std::vector<float>& audio,
                   std::string& error) override {
        PictureFinish finish;
        return ReadFrameBehind(n, image, audio, error, finish) && finish(error);
    }

    void PrepareFinishing(int width, int height) override {
        if (video_ && video_->pix_fmt != AV_PIX_FMT_NONE)
            converter_.Prepare(video_->pix_fmt, video_->width, video_->height, AV_PIX_FMT_ARGB,
                               width, height);
    }

    bool ReadFrameBehind(int64_t n, GWorldPtr image, std::vector<float>& audio, std::string& error,
                         PictureFinish& finish) override {
        if (n < 0 || n >= info_.frameCount) {
            error = "frame " + std::to_string(n) + " is outside the clip (0 to " +
                    std::to_string(info_.frameCount - 1) + ")";
            return false;
        }
        if (!pictureFor(n, error)) return false;
        noteShown(n);
        // A reference of its own: the decoder may move on before the conversion.
        std::shared_ptr<AVFrame> picture(av_frame_clone(held_.frame),
                                         [](AVFrame* f) { av_frame_free(&f); });
        if (!picture) {
            error = "out of memory for the pictures of " + info_.name;
            return false;
        }
        takeAudio(n, audio);
        finish = [this, picture, image](std::string& message) {
            return convert(picture.get(), image, message);
        };
        return true;
    }

private:
    // --- opening ---------------------------------------------------------

    bool openClip(std::string& error) {
        const std::string& path = info_.name;
        int r = avformat_find_stream_info(format_, nullptr);
        if (r < 0) {
            error = !guard_.Refusal().empty() ? guard_.Refusal()
                                              : "cannot read the clip " + path + ": " + avError(r);
            return false;
        }
        videoIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (videoIndex_ < 0) {
            error = "the clip " + path + " has no video stream";
            return false;
        }
        AVStream* vs = format_->streams[videoIndex_];
        if (!openDecoder(vs->codecpar, video_, error)) return false;
        audioIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
        if (audioIndex_ >= 0 && !openAudio())
            audioIndex_ = -1;  // a clip without usable sound still plays

        rate_ = clipRate(vs);
        timeBase_ = vs->time_base;
        info_.frameRate = Rational{rate_.num, rate_.den};
        info_.width = video_->width;
        info_.height = video_->height;
        info_.hasAudio = audioIndex_ >= 0;
        if (!checkSize(error)) return false;
        origin_ = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
        // An evenly timed clip says how many frames it has; any other is
        // measured by its timestamps.
        const bool even = vs->nb_frames > 0 &&
                          av_cmp_q(vs->avg_frame_rate, vs->r_frame_rate) == 0 &&
                          av_cmp_q(vs->avg_frame_rate, rate_) == 0 &&
                          !(format_->iformat->flags & AVFMT_TS_DISCONT);
        stitcher_.Reset(format_, videoIndex_);
        info_.frameCount = even ? vs->nb_frames : measureFrames(error);
        if (!error.empty()) return false;
        if (info_.frameCount <= 0) {
            error = "the clip " + path + " has no frames";
            return false;
        }
        return true;
    }

    // The rate FFmpeg's tools would give the clip, held to something a
    // video can have.
    AVRational clipRate(AVStream* vs) const {
        AVRational rate = av_guess_frame_rate(format_, vs, nullptr);
        if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > kMaxFrameRate)
            rate = vs->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > kMaxFrameRate)
            rate = AVRational{25, 1};
        return rate;
    }

    bool checkSize(std::string& error) const {
        if (info_.width <= 0 || info_.height <= 0 || info_.width > 8192 || info_.height > 8192) {
            error = "the clip " + info_.name + " has no usable picture size";
            return false;
        }
        return true;
    }

    bool openDecoder(const AVCodecParameters* par, AVCodecContext*& ctx, std::string& error,
                     int threads = pictureThreads()) {
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) {
            error = "no decoder for the pictures of " + info_.name;
            return false;
        }
        ctx = avcodec_alloc_context3(codec);
        if (!ctx || avcodec_parameters_to_context(ctx, par) < 0) {
            error = "cannot set up the decoder for " + info_.name;
            return false;
        }
        ctx->thread_count = threads;
        const int r = avcodec_open2(ctx, codec, nullptr);
        if (r < 0) {
            error = "cannot open the decoder for " + info_.name + ": " + avError(r);
            return false;
        }
        return true;
    }

    bool openAudio() {
        std::string ignored;
        if (!openDecoder(format_->streams[audioIndex_]->codecpar, audio_, ignored, 0)) return false;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, kAudioRate, &audio_->ch_layout,
                                audio_->sample_fmt, audio_->sample_rate, 0, nullptr) < 0)
            return false;
        return swr_init(swr_) >= 0;
    }

    // The frames a clip's timestamps cover, from a pass over its packets
    // (no decoding): up to where its latest picture ends.
    int64_t measureFrames(std::string& error) {
        InputGuard guard = guard_;
        AVFormatContext* f = nullptr;
        if (!guard.OpenFormat(f, error)) return 0;
        for (unsigned i = 0; i < f->nb_streams; ++i)
            if (int(i) != videoIndex_) f->streams[i]->discard = AVDISCARD_ALL;
        int64_t end = 0;
        TimestampStitcher stitcher;
        stitcher.Reset(f, videoIndex_);
        AVPacket* p = av_packet_alloc();
        while (p && av_read_frame(f, p) >= 0) {
            if (p->stream_index == videoIndex_) {
                stitcher.Mend(p, f->streams[videoIndex_]);
                const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
                if (ts != AV_NOPTS_VALUE) {
                    const int64_t slot = slotOf(ts);
                    end = std::max(end, std::max(slot + 1, slotOf(ts + p->duration)));
                } else {
                    ++end;  // no time: it follows on
                }
            }
            av_packet_unref(p);
        }
        av_packet_free(&p);
        avformat_close_input(&f);
        joins_ = stitcher.Joins();
        return end;
    }

    bool openSequence(const std::string& pattern, std::string& error) {
        sequence_ = std::make_unique<ImageSequence>();
        if (!sequence_->Scan(pattern, error)) return false;
        const AVOutputFormat* image2 = av_guess_format("image2", nullptr, nullptr);
        const AVCodecID id =
            image2 ? av_guess_codec(image2, nullptr, pattern.c_str(), nullptr, AVMEDIA_TYPE_VIDEO)
                   : AV_CODEC_ID_NONE;
        if (id == AV_CODEC_ID_NONE) {
            error = "cannot tell the image format of " + pattern + " from its name";
            return false;
        }
        AVCodecParameters* par = avcodec_parameters_alloc();
        if (!par) return false;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = id;
        const bool opened = openDecoder(par, video_, error);
        avcodec_parameters_free(&par);
        if (!opened) return false;
        rate_ = kSequenceRate;
        timeBase_ = AVRational{rate_.den, rate_.num};  // one tick a frame
        info_.frameRate = Rational{rate_.num, rate_.den};
        info_.frameCount = sequence_->FrameCount();
        // The first picture gives the size.
        if (!decodePicture(next_, error)) {
            if (error.empty()) error = "cannot decode " + sequence_->PathOf(0);
            return false;
        }
        info_.width = next_.frame->width;
        info_.height = next_.frame->height;
        rewind(0);
        firstAsked_ = -1;
        return checkSize(error);
    }

    // --- the clip's timing -----------------------------------------------

    int64_t slotOf(int64_t ts) const {
        return av_rescale_q_rnd(ts - origin_, timeBase_, AVRational{rate_.den, rate_.num},
                                AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    }

    // Makes held_ the picture of frame n.
    bool pictureFor(int64_t n, std::string& error) {
        // Back before the picture held, or far on past what was shown (and
        // past the next picture, which may lie beyond a long gap): seek.
        if (firstAsked_ < 0) firstAsked_ = n;
        const int64_t ahead = sequence_ ? 1 : kSeekAhead;  // a sequence's seek costs nothing
        const bool back = held_.frame && n < held_.slot;
        const bool far = n > lastShown_ + ahead && !(next_.frame && n < next_.slot);
        if (back || far) {
            if (!seekNotPast(n, error)) return false;
        }
        while (true) {
            if (!next_.frame && !ended_) {
                if (!decodePicture(next_, error)) {
                    if (!error.empty()) return false;
                    ended_ = true;
                }
            }
            // The first picture after a seek is taken even when it lands late.
            if (next_.frame && (!held_.frame || next_.slot <= n)) {
                advance();
                continue;
            }
            break;
        }
        if (!held_.frame) {
            error = "the clip " + info_.name + " has no picture for frame " + std::to_string(n);
            return false;
        }
        return true;
    }

    void advance() {
        if (held_.frame) {
            if (!held_.shown && held_.slot >= firstAsked_) ++report_.dropped;
            if (next_.slot < held_.slot) ++report_.wentBack;
        }
        held_.Clear();
        held_ = next_;
        next_ = Picture{};
        coveredTo_ = std::max(coveredTo_, held_.endSlot);
    }

    // Counts what frame n shows: a repeat, damage, or nothing at all.
    void noteShown(int64_t n) {
        if (ended_ && !next_.frame && n >= coveredTo_) {
            report_.missing.insert(n);  // the clip ran out before its end
            if (report_.endsBefore < 0 || n < report_.endsBefore) report_.endsBefore = n;
        } else if (lost_.count(n)) {
            report_.damaged.insert(n);  // its picture did not decode; the one before stands in
        } else if (sequence_ && !sequence_->Has(n)) {
            if (report_.missing.empty() || n < *report_.missing.begin())
                report_.firstMissingFile = sequence_->PathOf(n);
            report_.missing.insert(n);
        } else {
            if (held_.damaged) report_.damaged.insert(n);
            if (held_.shown && n > lastShown_) ++report_.repeated;
        }
        held_.shown = true;
        lastShown_ = n;
    }

    // Seeks for frame n and decodes the first picture after it. That picture
    // can show after frame n: pictures just before a key frame that need
    // the picture before it as well (open GOPs) are dropped by the decoder
    // when reading starts at that key frame, and an index of decoding times
    // finds such a key frame for them. Then the seek goes further back, a
    // second, two, four... until the first picture is not past frame n or
    // reading starts at the clip's start.
    bool seekNotPast(int64_t n, std::string& error) {
        const int64_t second = std::max<int64_t>(1, av_rescale(1, rate_.num, rate_.den));
        for (int64_t back = 0;; back = back ? back * 2 : second) {
            const int64_t from = std::max<int64_t>(0, n - back);
            if (!seek(n, from, error)) return false;
            if (sequence_ || joins_ > 0) return true;
            if (!decodePicture(next_, error)) {
                if (!error.empty()) return false;
                ended_ = true;
                return true;
            }
            if (next_.slot <= n || from == 0) return true;
        }
    }

    // Seeks to the key frame before frame `from`; reading goes on for frame n.
    bool seek(int64_t n, int64_t from, std::string& error) {
        if (sequence_) {
            rewind(n);
            return true;
        }
        // Where the clock starts again, times in the file are not times on
        // the clip: such a clip is read again from its start.
        // With sound, reading starts early enough for it to settle before frame n.
        const int64_t lead = audio_ ? int64_t(std::ceil(kSoundLeadSeconds * av_q2d(rate_))) : 0;
        from = std::max<int64_t>(0, from - lead);
        const int64_t ts =
            joins_ > 0 ? origin_
                       : origin_ + av_rescale_q(from, AVRational{rate_.den, rate_.num}, timeBase_);
        const int r = av_seek_frame(format_, videoIndex_, ts, AVSEEK_FLAG_BACKWARD);
        stitcher_.Reset(format_, videoIndex_);
        if (r < 0 && n > 0) {
            error = "cannot seek to frame " + std::to_string(n) + " of " + info_.name + ": " +
                    avError(r);
            return false;
        }
        rewind(n);
        if (audio_) {
            avcodec_flush_buffers(audio_);
            swr_close(swr_);
            swr_init(swr_);
        }
        sound_.clear();
        soundStart_ = -1;
        soundJoins_ = joins_ == 0 && from > 0;
        soundSettling_ = soundJoins_ ? 1 : 0;
        soundNextAt_ = kNoTime;
        return true;
    }

    // Forgets what was decoded; reading goes on for frame n.
    void rewind(int64_t n) {
        avcodec_flush_buffers(video_);
        for (AVPacket* p : videoPackets_) av_packet_free(&p);
        videoPackets_.clear();
        queuedBytes_ = 0;
        awaited_.clear();
        held_.Clear();
        next_.Clear();
        demuxEnded_ = decoderDrained_ = ended_ = false;
        nextFile_ = n;
        firstAsked_ = n;
        lastShown_ = n - 1;
    }

    // --- decoding ----------------------------------------------------------

    // The next picture in presentation order. False at the end of the clip
    // (error empty) or when decoding cannot go on (error set).
    bool decodePicture(Picture& out, std::string& error) {
        int errorsInARow = 0;
        AVFrame* frame = av_frame_alloc();
        if (!frame) {
            error = "out of memory decoding " + info_.name;
            return false;
        }
        while (true) {
            int r = avcodec_receive_frame(video_, frame);
            if (r == 0) {
                place(frame, out);
                passOver(out.slot);
                return true;
            }
            if (r == AVERROR_EOF) {
                passOver(INT64_MAX);
                break;
            }
            if (r == AVERROR(ENOMEM)) {
                error = "out of memory decoding " + info_.name;  // not damage: memory
                break;
            }
            if (r != AVERROR(EAGAIN)) {
                // A picture that failed inside the decoder's threads.
                ++decodeErrors_;
                if (++errorsInARow > kMaxErrorsInARow) break;
                continue;
            }
            AVPacket* p = nullptr;
            if (!nextVideoPacket(p)) {
                if (!guard_.Refusal().empty()) {
                    error = guard_.Refusal();
                    break;
                }
                if (decoderDrained_) break;
                decoderDrained_ = true;
                avcodec_send_packet(video_, nullptr);
                continue;
            }
            lastSentSlot_ = packetSlot(p);
            awaited_.insert(lastSentSlot_);
            r = avcodec_send_packet(video_, p);
            av_packet_free(&p);
            if (r == AVERROR(ENOMEM)) {
                error = "out of memory decoding " + info_.name;
                break;
            }
            if (r < 0) {
                ++decodeErrors_;
                if (++errorsInARow > kMaxErrorsInARow) {
                    error = "cannot decode " + info_.name + ": " + avError(r);
                    break;
                }
            }
        }
        av_frame_free(&frame);
        return false;
    }

    // Pictures come out in the order of their timestamps, so a packet
    // whose picture has not come out by the time a later one does never
    // will: after decoding errors, its frame is damaged.
    void passOver(int64_t slot) {
        awaited_.erase(slot);
        const auto end = awaited_.lower_bound(slot);
        if (decodeErrors_ > 0) lost_.insert(awaited_.begin(), end);
        awaited_.erase(awaited_.begin(), end);
    }

    int64_t packetSlot(const AVPacket* p) const {
        const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        return ts == AV_NOPTS_VALUE ? lastSentSlot_ + 1 : slotOf(ts);
    }

    void place(AVFrame* frame, Picture& out) {
        const int64_t pts = frame->best_effort_timestamp;
        out.frame = frame;
        if (pts == AV_NOPTS_VALUE) {
            out.slot = held_.frame ? held_.endSlot : firstAsked_;
            out.endSlot = out.slot + 1;
        } else {
            out.slot = slotOf(pts);
            out.endSlot = std::max(out.slot + 1, slotOf(pts + frame->pkt_duration));
        }
        out.damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
        out.shown = false;
    }

    // The next video packet: from the queue, the file, or the sequence's
    // next image. False at the end.
    bool nextVideoPacket(AVPacket*& out) {
        if (sequence_) return nextImage(out);
        while (videoPackets_.empty() && demuxOne()) {
        }
        if (videoPackets_.empty()) return false;
        out = videoPackets_.front();
        videoPackets_.pop_front();
        queuedBytes_ -= size_t(out->size);
        return true;
    }

    // A sequence's next file as one packet, stamped with its frame; a
    // missing file is passed over (the frame before it stands in).
    bool nextImage(AVPacket*& out) {
        for (; nextFile_ < info_.frameCount; ++nextFile_) {
            if (!sequence_->Has(nextFile_)) continue;
            const int64_t frame = nextFile_;
            std::string ignored;
            const int64_t size = sequence_->SizeOf(frame, ignored);
            out = size >= 0 && size <= INT32_MAX ? av_packet_alloc() : nullptr;
            if (!out || av_new_packet(out, int(size)) < 0 ||
                !sequence_->Read(frame, out->data, size_t(size), ignored)) {
                av_packet_free(&out);
                lost_.insert(frame);  // unreadable: the frame before stands in
                continue;
            }
            out->pts = out->dts = frame;
            out->duration = 1;
            out->flags |= AV_PKT_FLAG_KEY;
            ++nextFile_;
            return true;
        }
        return false;
    }

    // Reads one packet: video packets wait in a queue for the decoder,
    // sound is decoded at once. False at the end of the file.
    bool demuxOne() {
        if (demuxEnded_) return false;
        const int r = av_read_frame(format_, packet_);
        if (r < 0) {
            demuxEnded_ = true;
            if (audio_) decodeSound(nullptr);
            return false;
        }
        if (packet_->stream_index == videoIndex_ || packet_->stream_index == audioIndex_)
            stitcher_.Mend(packet_, format_->streams[packet_->stream_index]);
        if (packet_->stream_index == videoIndex_) {
            if (AVPacket* copy = av_packet_clone(packet_)) {
                queuedBytes_ += size_t(copy->size);
                videoPackets_.push_back(copy);
            }
        } else if (packet_->stream_index == audioIndex_) {
            decodeSound(packet_);
        }
        av_packet_unref(packet_);
        return true;
    }

    void decodeSound(const AVPacket* p) {
        if (avcodec_send_packet(audio_, p) < 0) return;  // a broken sound packet is left out
        while (avcodec_receive_frame(audio_, audioFrame_) >= 0) {
            appendSound(audioFrame_);
            av_frame_unref(audioFrame_);
        }
    }

    void appendSound(const AVFrame* f) {
        int skip = 0;  // samples of f left out
        if (soundStart_ < 0) {
            // Place the first samples after a seek or at the start by their time.
            const AVRational tb = format_->streams[audioIndex_]->time_base;
            const int64_t pts =
                f->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : f->best_effort_timestamp;
            const int64_t start = av_rescale_q(origin_, timeBase_, tb);
            if (!soundJoins_ || f->sample_rate <= 0) {
                soundStart_ = av_rescale_q(pts - start, tb, AVRational{1, kAudioRate});
            } else {
                // Into the clip, the resampler starts afresh at an input sample
                // where both rates' clocks meet, as they do at the clip's
                // start: from there on it makes the samples a reading from
                // the start makes, and segments rendered apart join. Samples
                // are counted on from the first frame's time, as a container's
                // clock (milliseconds in Matroska) may be coarser than they are.
                if (soundNextAt_ == kNoTime)
                    soundNextAt_ = av_rescale_q(pts - start, tb, AVRational{1, f->sample_rate});
                const int64_t at = soundNextAt_;
                soundNextAt_ += f->nb_samples;
                if (soundSettling_ > 0) {
                    --soundSettling_;
                    return;
                }
                const int64_t meet =
                    f->sample_rate / std::gcd(int64_t(f->sample_rate), int64_t(kAudioRate));
                const int64_t past = ((at % meet) + meet) % meet;
                skip = int(past ? meet - past : 0);
                if (skip >= f->nb_samples) return;  // the next frame has the meeting point
                soundStart_ = (at + skip) / meet * (kAudioRate * meet / f->sample_rate);
            }
        }
        const int maxOut = swr_get_out_samples(swr_, f->nb_samples - skip);
        if (maxOut <= 0) return;
        std::vector<float> out(size_t(maxOut) * kAudioChannels);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
        const bool planar = av_sample_fmt_is_planar(AVSampleFormat(f->format));
        const int step = av_get_bytes_per_sample(AVSampleFormat(f->format)) *
                         (planar ? 1 : f->ch_layout.nb_channels);
        for (int c = 0; c < (planar ? std::min(f->ch_layout.nb_channels, AV_NUM_DATA_POINTERS) : 1);
             ++c)
            in[c] = f->extended_data[c] + size_t(skip) * size_t(step);
        const int got = swr_convert(swr_, outPlanes, maxOut, in, f->nb_samples - skip);
        if (got > 0) sound_.insert(sound_.end(), out.begin(), out.begin() + got * kAudioChannels);
    }

    // Touches only the converter, so it may run beside the next read.
    bool convert(const AVFrame* picture, GWorldPtr image, std::string& error) {
        AVFrame* target = WrapImage(image);
        const bool ok = target && converter_.Convert(picture, target);
        av_frame_free(&target);
        if (!ok) error = "cannot convert the pictures of " + info_.name;
        return ok;
    }

    // The sound of frame n: demuxes on until it is all there (or the file
    // ends), hands it out, and forgets what lies before the next frame.
    void takeAudio(int64_t n, std::vector<float>& audio) {
        const int64_t first = AudioSampleAt(n, info_.frameRate);
        const int64_t count = AudioSamplesOfFrame(n, info_.frameRate);
        audio.assign(size_t(count) * kAudioChannels, 0.0f);
        if (!audio_) return;
        auto soundEnd = [&] { return soundStart_ + int64_t(sound_.size() / kAudioChannels); };
        // Sound that stops early must not pull the rest of the video into memory.
        while ((soundStart_ < 0 || soundEnd() < first + count) &&
               videoPackets_.size() < kMaxQueuedPackets && queuedBytes_ < kMaxQueuedPacketBytes &&
               demuxOne()) {
        }
        if (soundStart_ < 0) return;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t at = first + i - soundStart_;
            if (at < 0 || at >= int64_t(sound_.size() / kAudioChannels)) continue;
            for (int c = 0; c < kAudioChannels; ++c)
                audio[size_t(i) * kAudioChannels + c] = sound_[size_t(at) * kAudioChannels + c];
        }
        const int64_t drop =
            std::min<int64_t>(first + count - soundStart_, int64_t(sound_.size() / kAudioChannels));
        if (drop > 0) {
            sound_.erase(sound_.begin(), sound_.begin() + drop * kAudioChannels);
            soundStart_ += drop;
        }
    }

    InputGuard guard_;
    TimestampStitcher stitcher_;
    int64_t joins_ = 0;  // where the clip's clock starts again, found when it was measured
    ClipInfo info_;
    InputReport report_;
    std::unique_ptr<ImageSequence> sequence_;
    int64_t nextFile_ = 0;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    PictureConverter converter_;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* audioFrame_ = nullptr;
    int videoIndex_ = -1;
    int audioIndex_ = -1;
    AVRational rate_{25, 1};
    AVRational timeBase_{1, 25};
    int64_t origin_ = 0;       // the video's first timestamp: frame 0
    Picture held_;             // the picture of the frame last asked for
    Picture next_;             // the one after it, once decoded
    int64_t firstAsked_ = -1;  // the frame reading started at (the first asked, or a seek's)
    int64_t lastShown_ = -1;
    int64_t coveredTo_ = 0;  // the frames the pictures decoded so far reach
    int64_t lastSentSlot_ = -1;
    std::set<int64_t> awaited_;  // frames of the packets sent whose pictures are still to come
    std::set<int64_t> lost_;     // frames whose picture failed to decode
    int64_t decodeErrors_ = 0;
    bool ended_ = false;  // no picture comes after next_
    std::deque<AVPacket*> videoPackets_;
    size_t queuedBytes_ = 0;
    bool demuxEnded_ = false;
    bool decoderDrained_ = false;
    std::deque<float> sound_;
    int64_t soundStart_ = -1;  // sample number of sound_'s first sample
    bool soundJoins_ = false;  // reading started into the clip: the resampler's start is aligned
    int soundSettling_ = 0;    // sound frames still to leave out after a seek
    static constexpr int64_t kNoTime = INT64_MIN;
    int64_t soundNextAt_ = kNoTime;  // input sample the next sound frame starts at, after a seek
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideoFile(const std::string& path, const InputOptions& options,
                                           std::string& error) {
    av_log_set_level(AV_LOG_FATAL);  // hyhost says what failed in its own words
    auto file = std::make_unique<VideoFile>(options, path);
    if (!file->Open(path, error)) return nullptr;
    return file;
}
