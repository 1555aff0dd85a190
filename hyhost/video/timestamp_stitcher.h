// timestamp_stitcher.h - formats whose clock may start again (MPEG-TS, FLV:
// recordings joined end to end) are read as FFmpeg's tools read them, as
// one timeline: a jump back, or far on, shifts the rest of the file to
// follow on.
#ifndef HYHOST_TIMESTAMP_STITCHER_H
#define HYHOST_TIMESTAMP_STITCHER_H

extern "C" {
#include <libavformat/avformat.h>
}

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

#endif
