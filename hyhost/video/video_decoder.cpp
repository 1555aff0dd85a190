// video_decoder.cpp - decoding a clip's pictures on the decoder's threads.
#include "video_decoder.h"

#include <algorithm>

#include "codec_open.h"
#include "usable_cpus.h"

namespace {
// Threads decoding pictures: one a usable CPU, six at most. Each holds
// pictures of its own: a 1080p render peaks 12 MiB lower with six than with
// eight and a 4K one 30-50 MiB lower, and in paired runs six were as fast
// at 1080p (0.67-0.69 s) and 3 % slower at 4K. Four were as fast at 1080p
// on a quiet machine but fell behind at 4K (1.03 s against 0.94 s).
int pictureThreads() { return int(std::min(UsableCpus(), 6u)); }
// Decoding errors in a row after which the clip is given up.
constexpr int kMaxErrorsInARow = 1000;

int64_t packetSlot(const AVPacket* p, const ClipTimeline& t, int64_t lastSlot) {
    const int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    return ts == AV_NOPTS_VALUE ? lastSlot + 1 : t.SlotOf(ts);
}
}  // namespace

bool VideoDecoder::Open(const AVCodecParameters* par, const std::string& clipName,
                        std::string& error) {
    clipName_ = clipName;
    decoder_ = OpenDecoder(par, pictureThreads(), clipName, error);
    return decoder_ != nullptr;
}

void VideoDecoder::Reset() {
    avcodec_flush_buffers(decoder_.get());
    awaited_.clear();
    drained_ = false;
}

bool VideoDecoder::Decode(Picture& out, const ClipTimeline& timeline, int64_t untimedSlot,
                          const PacketSupply& supply, std::string& error) {
    int errorsInARow = 0;
    FrameHandle frame = NewFrame();
    if (!frame) {
        error = "out of memory decoding " + clipName_;
        return false;
    }
    while (true) {
        int r = avcodec_receive_frame(decoder_.get(), frame.get());
        if (r == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE) {
                out.slot = untimedSlot;
                out.endSlot = out.slot + 1;
            } else {
                out.slot = timeline.SlotOf(pts);
                out.endSlot = std::max(out.slot + 1, timeline.SlotOf(pts + frame->pkt_duration));
            }
            out.damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
            out.shown = false;
            out.frame = std::move(frame);
            passOver(out.slot);
            return true;
        }
        if (r == AVERROR_EOF) {
            passOver(INT64_MAX);
            return false;
        }
        if (r == AVERROR(ENOMEM)) {
            error = "out of memory decoding " + clipName_;  // not damage: memory
            return false;
        }
        if (r != AVERROR(EAGAIN)) {
            // A picture that failed inside the decoder's threads.
            ++errors_;
            if (++errorsInARow > kMaxErrorsInARow) return false;
            continue;
        }
        PacketHandle p;
        if (!supply(p, error)) {
            if (!error.empty() || drained_) return false;
            drained_ = true;
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        lastSentSlot_ = packetSlot(p.get(), timeline, lastSentSlot_);
        awaited_.insert(lastSentSlot_);
        r = avcodec_send_packet(decoder_.get(), p.get());
        if (r == AVERROR(ENOMEM)) {
            error = "out of memory decoding " + clipName_;
            return false;
        }
        if (r < 0) {
            ++errors_;
            if (++errorsInARow > kMaxErrorsInARow) {
                error = "cannot decode " + clipName_ + ": " + AVErrorText(r);
                return false;
            }
        }
    }
}

// Pictures come out in the order of their timestamps, so a packet whose
// picture has not come out by the time a later one does never will: after
// decoding errors, its frame is damaged.
void VideoDecoder::passOver(int64_t slot) {
    awaited_.erase(slot);
    const auto end = awaited_.lower_bound(slot);
    if (errors_ > 0) lost_.insert(awaited_.begin(), end);
    awaited_.erase(awaited_.begin(), end);
}
