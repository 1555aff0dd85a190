// clip_demuxer.cpp - reading a clip's packets through libavformat.
#include "clip_demuxer.h"

#include <algorithm>

#include "codec_open.h"

namespace {
// Video packets read ahead while looking for a frame's sound, at most: by
// count for small packets, by bytes for raw video's big ones.
constexpr size_t kMaxQueuedPackets = 512;
constexpr size_t kMaxQueuedPacketBytes = size_t(32) << 20;
}  // namespace

bool ClipDemuxer::Open(const std::string& path, std::string& error) {
    packet_ = NewPacket();
    if (!packet_) {
        error = "out of memory opening " + path;
        return false;
    }
    // MeasureFrames copies this resolved guard to open the clip a second time without resolving
    // the path again.
    if (!guard_.Resolve(path, error) || !guard_.OpenFormat(format_, error)) return false;
    const int r = avformat_find_stream_info(format_.get(), nullptr);
    if (r < 0) {
        // A refusal by the guard wins over FFmpeg's error text, which would only show the read
        // that failed because of it.
        error = !guard_.Refusal().empty() ? guard_.Refusal()
                                          : "cannot read the clip " + path + ": " + AVErrorText(r);
        return false;
    }
    videoIndex_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) {
        error = "the clip " + path + " has no video stream";
        return false;
    }
    // Naming the video stream as the related one makes FFmpeg prefer sound from the same program.
    soundIndex_ =
        av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex_, nullptr, 0);
    // FFmpeg's negative error code becomes -1, which no packet's stream index equals.
    if (soundIndex_ < 0) soundIndex_ = -1;
    stitcher_.Reset(format_.get(), videoIndex_);
    return true;
}

const int32_t* ClipDemuxer::DisplayMatrix() const {
    size_t size = 0;
    const uint8_t* data =
        av_stream_get_side_data(format_->streams[videoIndex_], AV_PKT_DATA_DISPLAYMATRIX, &size);
    return data && size >= 9 * sizeof(int32_t) ? reinterpret_cast<const int32_t*>(data) : nullptr;
}

AVRational ClipDemuxer::Rate() const {
    AVStream* vs = format_->streams[videoIndex_];
    AVRational rate = av_guess_frame_rate(format_.get(), vs, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = vs->avg_frame_rate;
    // The last resort keeps both terms positive, since timelines divide by this rate.
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    return rate;
}

bool ClipDemuxer::EvenlyTimed(AVRational rate) const {
    const AVStream* vs = Video();
    // The average, the base and the caller's rate must be equal as fractions: an average of
    // 30000/1001 against a rate of 30/1 fails.
    return vs->nb_frames > 0 && av_cmp_q(vs->avg_frame_rate, vs->r_frame_rate) == 0 &&
           av_cmp_q(vs->avg_frame_rate, rate) == 0 && !(format_->iformat->flags & AVFMT_TS_DISCONT);
}

int64_t ClipDemuxer::MeasureFrames(const ClipTimeline& timeline, std::string& error) {
    // The pass reads through its own guard, context and stitcher, so format_ keeps its position
    // and the packets queued from it stay valid.
    InputGuard guard = guard_;
    FormatHandle f;
    if (!guard.OpenFormat(f, error)) return 0;
    for (unsigned i = 0; i < f->nb_streams; ++i)
        if (int(i) != videoIndex_) f->streams[i]->discard = AVDISCARD_ALL;
    int64_t end = 0;
    TimestampStitcher stitcher;
    stitcher.Reset(f.get(), videoIndex_);
    PacketHandle p = NewPacket();
    while (p && av_read_frame(f.get(), p.get()) >= 0) {
        if (p->stream_index == videoIndex_) {
            stitcher.Mend(p.get(), f->streams[videoIndex_]);
            const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            if (ts != AV_NOPTS_VALUE) {
                const int64_t slot = timeline.SlotOf(ts);
                // Packets come in decoding order, hence the running maximum. With one tick a frame
                // and origin 0, a packet at 9 lasting 3 gives max(10, 12) = 12; with no duration
                // it still counts its own slot, giving 10.
                end = std::max(end, std::max(slot + 1, timeline.SlotOf(ts + p->duration)));
            } else {
                ++end;  // no time: it follows on
            }
        }
        av_packet_unref(p.get());
    }
    joins_ = stitcher.Joins();
    return end;
}

bool ClipDemuxer::ReadOne() {
    if (ended_) return false;
    const int r = av_read_frame(format_.get(), packet_.get());
    if (r < 0) {
        ended_ = true;
        // The sink gets its null once: ended_ turns later calls away until Seek clears it.
        if (soundIndex_ >= 0 && soundSink_) soundSink_(nullptr);
        return false;
    }
    AVPacket* p = packet_.get();
    // Mending comes before the packet is queued or handed on, so both streams leave here on the
    // stitched timeline.
    if (p->stream_index == videoIndex_ || p->stream_index == soundIndex_)
        stitcher_.Mend(p, format_->streams[p->stream_index]);
    if (p->stream_index == videoIndex_) {
        // The clone holds its own reference to the data, so it outlives the unref of packet_
        // below.
        if (PacketHandle copy{av_packet_clone(p)}) {
            queuedBytes_ += size_t(copy->size);
            videoPackets_.push_back(std::move(copy));
        }
    } else if (p->stream_index == soundIndex_ && soundSink_) {
        soundSink_(p);
    }
    av_packet_unref(p);
    return true;
}

// Sound packets met on the way to the next video packet go to the sink during this call.
bool ClipDemuxer::NextVideoPacket(PacketHandle& out) {
    while (videoPackets_.empty() && ReadOne()) {
    }
    if (videoPackets_.empty()) return false;
    out = std::move(videoPackets_.front());
    videoPackets_.pop_front();
    queuedBytes_ -= size_t(out->size);
    return true;
}

// Either limit is enough: packets of 4,147,200 bytes (1920 x 1080, two bytes a pixel) pass
// 33,554,432 bytes at the ninth. ReadOne doesn't check this; its caller has to.
bool ClipDemuxer::QueueFull() const {
    return videoPackets_.size() >= kMaxQueuedPackets || queuedBytes_ >= kMaxQueuedPacketBytes;
}

int ClipDemuxer::Seek(int64_t ts, bool toStart) {
    // A clock that may start again is sought by a search over timestamps,
    // which can land past the first key frame; its start is its first byte.
    const int flags = format_->iformat->flags;
    const bool byBytes = toStart && (flags & AVFMT_TS_DISCONT) && !(flags & AVFMT_NO_BYTE_SEEK);
    const int r = byBytes ? av_seek_frame(format_.get(), videoIndex_, 0, AVSEEK_FLAG_BYTE)
                          : av_seek_frame(format_.get(), videoIndex_, ts, AVSEEK_FLAG_BACKWARD);
    // Packets after the jump don't follow those before it, so the stitcher, queue and end mark
    // start afresh, even when the seek failed.
    stitcher_.Reset(format_.get(), videoIndex_);
    videoPackets_.clear();
    queuedBytes_ = 0;
    ended_ = false;
    return r;
}
