// video_input.cpp - clips read through FFmpeg's libraries, put together from
// their parts: the demuxer and the timeline (clip_demuxer), or the files
// of an image sequence, the pictures' decoder (video_decoder), the sound's
// queue (sound_queue) and the conversion to the plug-in's pixel format at
// the asked size (picture_convert).
//
// Frame n is the picture showing at n / rate after the clip's start: each
// decoded picture takes the frame its timestamp rounds to, the last one to
// arrive for a frame wins (the others are dropped), and a frame no picture
// takes repeats the one before, as FFmpeg's fps conversion does. Timestamps
// that go back are followed the same way. Reading on decodes on; any other
// frame seeks to the key frame before it and decodes up to it. Pictures
// that fail to decode, decode with errors, or are missing are counted, not
// hidden.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "av_handles.h"
#include "clip_demuxer.h"
#include "codec_open.h"
#include "frame_source.h"
#include "image_sequence.h"
#include "input_access.h"
#include "picture_convert.h"
#include "picture_turn.h"
#include "sound_queue.h"
#include "video_decoder.h"

namespace {

// Frames further ahead than this are reached by seeking rather than decoding on.
constexpr int64_t kSeekAhead = 48;
// An image sequence plays at FFmpeg's rate for them.
constexpr AVRational kSequenceRate{25, 1};
// Sound read before the first sample wanted after a seek: a sound frame for
// the decoder to settle (its first frame lacks the overlap of the one
// before), up to one period of the two sample rates for the resampler's
// phase, and its filter's length.
constexpr double kSoundLeadSeconds = 0.1;

class VideoFile : public FrameSource {
public:
    explicit VideoFile(const InputOptions& options, const std::string& name)
        : demuxer_(options, name) {}

    bool Open(const std::string& path, std::string& error) {
        info_.name = path;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec) && ImageSequence::IsPattern(path) &&
            !InputGuard::NamesProtocol(path))
            return openSequence(path, error);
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
        const AVCodecContext* c = decoder_.Context();
        if (c && c->pix_fmt != AV_PIX_FMT_NONE)
            turned_.Prepare(converter_, c->pix_fmt, c->width, c->height, AV_PIX_FMT_ARGB, width,
                            height);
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
        std::shared_ptr<AVFrame> picture(av_frame_clone(held_.frame.get()), AVFreeFrame());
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
        if (!demuxer_.Open(path, error)) return false;
        const AVStream* vs = demuxer_.Video();
        if (!decoder_.Open(vs->codecpar, path, error)) return false;
        timeline_.rate = demuxer_.Rate();
        timeline_.timeBase = vs->time_base;
        timeline_.origin = vs->start_time == AV_NOPTS_VALUE ? 0 : vs->start_time;
        if (const AVStream* as = demuxer_.Sound()) {
            sound_ = std::make_unique<SoundQueue>();
            if (!sound_->Open(as, timeline_.origin, timeline_.timeBase, path)) {
                sound_.reset();  // a clip without usable sound still plays
                demuxer_.LeaveOutSound();
            } else {
                demuxer_.SetSoundSink([this](const AVPacket* p) { sound_->Decode(p); });
            }
        }
        info_.frameRate = Rational{timeline_.rate.num, timeline_.rate.den};
        // The clip is shown upright, at the size it has that way up.
        turned_ = TurnedConversion(TurnOfDisplayMatrix(demuxer_.DisplayMatrix()));
        info_.width = decoder_.Context()->width;
        info_.height = decoder_.Context()->height;
        if (turned_.Turn().SwapsSize()) std::swap(info_.width, info_.height);
        info_.hasAudio = sound_ != nullptr;
        if (!checkSize(error)) return false;
        // An evenly timed clip says how many frames it has; any other is
        // measured by its timestamps.
        info_.frameCount = demuxer_.EvenlyTimed(timeline_.rate)
                               ? vs->nb_frames
                               : demuxer_.MeasureFrames(timeline_, error);
        joins_ = demuxer_.Joins();
        if (!error.empty()) return false;
        if (info_.frameCount <= 0) {
            error = "the clip " + path + " has no frames";
            return false;
        }
        return true;
    }

    bool checkSize(std::string& error) const {
        if (info_.width <= 0 || info_.height <= 0 || info_.width > 8192 || info_.height > 8192) {
            error = "the clip " + info_.name + " has no usable picture size";
            return false;
        }
        return true;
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
        CodecParametersHandle par(avcodec_parameters_alloc());
        if (!par) return false;
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->codec_id = id;
        if (!decoder_.Open(par.get(), info_.name, error)) return false;
        timeline_.rate = kSequenceRate;
        timeline_.timeBase = AVRational{kSequenceRate.den, kSequenceRate.num};  // a tick a frame
        info_.frameRate = Rational{timeline_.rate.num, timeline_.rate.den};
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
        held_ = std::move(next_);
        next_ = Picture{};
        coveredTo_ = std::max(coveredTo_, held_.endSlot);
    }

    // Counts what frame n shows: a repeat, damage, or nothing at all.
    void noteShown(int64_t n) {
        if (ended_ && !next_.frame && n >= coveredTo_) {
            report_.missing.insert(n);  // the clip ran out before its end
            if (report_.endsBefore < 0 || n < report_.endsBefore) report_.endsBefore = n;
        } else if (decoder_.Lost(n)) {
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
    // finds such a key frame for them. A seek can also land past the last
    // key frame, where no picture comes at all (MPEG-TS and FLV, sought by
    // their timestamps, near their end). Either way the seek goes further
    // back, a second, two, four... until the first picture is not past
    // frame n or reading starts at the clip's start.
    bool seekNotPast(int64_t n, std::string& error) {
        const int64_t second =
            std::max<int64_t>(1, av_rescale(1, timeline_.rate.num, timeline_.rate.den));
        for (int64_t back = 0;; back = back ? back * 2 : second) {
            const int64_t from = std::max<int64_t>(0, n - back);
            if (!seek(n, from, error)) return false;
            if (sequence_ || joins_ > 0) return true;
            if (!decodePicture(next_, error)) {
                if (!error.empty()) return false;
                ended_ = true;
                if (from == 0) return true;
                continue;  // landed past the last key frame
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
        const int64_t lead =
            sound_ ? int64_t(std::ceil(kSoundLeadSeconds * av_q2d(timeline_.rate))) : 0;
        from = std::max<int64_t>(0, from - lead);
        const int64_t ts = joins_ > 0 ? timeline_.origin : timeline_.TimeOf(from);
        const int r = demuxer_.Seek(ts, ts == timeline_.origin);
        if (r < 0 && n > 0) {
            error = "cannot seek to frame " + std::to_string(n) + " of " + info_.name + ": " +
                    AVErrorText(r);
            return false;
        }
        rewind(n);
        if (sound_) sound_->Restart(joins_ == 0 && from > 0);
        return true;
    }

    // Forgets what was decoded; reading goes on for frame n.
    void rewind(int64_t n) {
        decoder_.Reset();
        held_ = Picture{};
        next_ = Picture{};
        ended_ = false;
        nextFile_ = n;
        firstAsked_ = n;
        lastShown_ = n - 1;
    }

    // --- decoding ----------------------------------------------------------

    bool decodePicture(Picture& out, std::string& error) {
        const int64_t untimed = held_.frame ? held_.endSlot : firstAsked_;
        return decoder_.Decode(
            out, timeline_, untimed,
            [this](PacketHandle& p, std::string& message) {
                if (sequence_) return nextImage(p);
                if (demuxer_.NextVideoPacket(p)) return true;
                message = demuxer_.Refusal();
                return false;
            },
            error);
    }

    // A sequence's next file as one packet, stamped with its frame; a
    // missing file is passed over (the frame before it stands in).
    bool nextImage(PacketHandle& out) {
        for (; nextFile_ < info_.frameCount; ++nextFile_) {
            if (!sequence_->Has(nextFile_)) continue;
            const int64_t frame = nextFile_;
            std::string ignored;
            const int64_t size = sequence_->SizeOf(frame, ignored);
            out.reset(size >= 0 && size <= INT32_MAX ? av_packet_alloc() : nullptr);
            if (!out || av_new_packet(out.get(), int(size)) < 0 ||
                !sequence_->Read(frame, out->data, size_t(size), ignored)) {
                out.reset();
                decoder_.MarkLost(frame);  // unreadable: the frame before stands in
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

    // Touches only the converter (and its turn), so it may run beside the next read.
    bool convert(const AVFrame* picture, GWorldPtr image, std::string& error) {
        const FrameHandle target = WrapImage(image);
        const bool ok = target && turned_.Convert(picture, target.get(), converter_);
        if (!ok) error = "cannot convert the pictures of " + info_.name;
        return ok;
    }

    // The sound of frame n: demuxes on until it is all there (or the file
    // ends), hands it out, and forgets what lies before the next frame.
    void takeAudio(int64_t n, std::vector<float>& audio) {
        const int64_t first = AudioSampleAt(n, info_.frameRate);
        const int64_t count = AudioSamplesOfFrame(n, info_.frameRate);
        audio.assign(size_t(count) * kAudioChannels, 0.0f);
        if (!sound_) return;
        // Sound that stops early must not pull the rest of the video into memory.
        while (!sound_->Holds(first, count) && !demuxer_.QueueFull() && demuxer_.ReadOne()) {
        }
        sound_->Take(first, count, audio);
    }

    ClipDemuxer demuxer_;
    ClipTimeline timeline_;
    VideoDecoder decoder_;
    std::unique_ptr<SoundQueue> sound_;
    PictureConverter converter_;
    TurnedConversion turned_{PictureTurn{}};  // upright pictures from clips stored on their side
    std::unique_ptr<ImageSequence> sequence_;
    int64_t nextFile_ = 0;
    int64_t joins_ = 0;  // where the clip's clock starts again, found when it was measured
    ClipInfo info_;
    InputReport report_;
    Picture held_;             // the picture of the frame last asked for
    Picture next_;             // the one after it, once decoded
    bool ended_ = false;       // no picture comes after next_
    int64_t firstAsked_ = -1;  // the frame reading started at (the first asked, or a seek's)
    int64_t lastShown_ = -1;
    int64_t coveredTo_ = 0;  // the frames the pictures decoded so far reach
};

}  // namespace

std::unique_ptr<FrameSource> OpenVideoFile(const std::string& path, const InputOptions& options,
                                           std::string& error) {
    av_log_set_level(AV_LOG_FATAL);  // hyhost says what failed in its own words
    auto file = std::make_unique<VideoFile>(options, path);
    if (!file->Open(path, error)) return nullptr;
    return file;
}
