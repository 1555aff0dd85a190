// clip_demuxer.h - a clip's file read packet by packet: its video stream
// and best sound stream, the timeline frame numbers are counted on, one
// timeline across clocks that start again, seeking, and the video packets
// read ahead while looking for a frame's sound.
#ifndef HYHOST_CLIP_DEMUXER_H
#define HYHOST_CLIP_DEMUXER_H

#include <deque>
#include <functional>
#include <string>

#include "av_handles.h"
#include "frame_source.h"
#include "input_access.h"
#include "timestamp_stitcher.h"

// Frame n of a clip is the picture showing at n / rate after its start.
struct ClipTimeline {
    AVRational rate{25, 1};
    AVRational timeBase{1, 25};  // of the video stream's timestamps
    int64_t origin = 0;          // the video's first timestamp: frame 0

    // The frame a timestamp rounds to.
    int64_t SlotOf(int64_t ts) const {
        return av_rescale_q_rnd(ts - origin, timeBase, AVRational{rate.den, rate.num},
                                AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    }
    // The timestamp frame n starts at.
    int64_t TimeOf(int64_t n) const {
        return origin + av_rescale_q(n, AVRational{rate.den, rate.num}, timeBase);
    }
};

class ClipDemuxer {
public:
    ClipDemuxer(const InputOptions& options, const std::string& name) : guard_(options, name) {}

    // Opens the file and finds its streams; false with a message.
    bool Open(const std::string& path, std::string& error);
    const AVStream* Video() const { return format_->streams[videoIndex_]; }
    // The sound stream, or null when the clip has none (or it is left out).
    const AVStream* Sound() const {
        return soundIndex_ >= 0 ? format_->streams[soundIndex_] : nullptr;
    }
    void LeaveOutSound() { soundIndex_ = -1; }
    // The video stream's display matrix (nine numbers), or null without one.
    const int32_t* DisplayMatrix() const;
    // The rate FFmpeg's tools would give the clip.
    AVRational Rate() const;
    // Whether the clip says how many frames it has and they are evenly timed.
    bool EvenlyTimed(AVRational rate) const;
    // The frames the clip's timestamps cover, from a pass over its packets
    // (no decoding): up to where its latest picture ends. Finds the joins.
    int64_t MeasureFrames(const ClipTimeline& timeline, std::string& error);
    // Where the clip's clock starts again, found when it was measured.
    int64_t Joins() const { return joins_; }
    // Why reading stopped, when a demuxer tried to open what it may not.
    const std::string& Refusal() const { return guard_.Refusal(); }

    // Sound packets go to the sink as they are read (null at the end).
    void SetSoundSink(std::function<void(const AVPacket*)> sink) { soundSink_ = std::move(sink); }
    // Reads one packet: video packets wait in the queue, sound goes to the
    // sink. False at the end of the file.
    bool ReadOne();
    // The next video packet, from the queue or the file; false at the end.
    bool NextVideoPacket(PacketHandle& out);
    // Whether the video packets read ahead are as many as may wait.
    bool QueueFull() const;
    // Seeks to the key frame at or before the timestamp, and forgets the
    // packets read ahead; toStart when ts is the clip's start. A negative
    // result is FFmpeg's error.
    int Seek(int64_t ts, bool toStart);

private:
    InputGuard guard_;
    FormatHandle format_;
    PacketHandle packet_;
    TimestampStitcher stitcher_;
    int videoIndex_ = -1;
    int soundIndex_ = -1;
    int64_t joins_ = 0;
    std::function<void(const AVPacket*)> soundSink_;
    std::deque<PacketHandle> videoPackets_;
    size_t queuedBytes_ = 0;
    bool ended_ = false;
};

#endif
