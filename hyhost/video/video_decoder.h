// video_decoder.h - a clip's pictures decoded with the send/receive API,
// each placed on the frames of the clip it covers. Pictures that fail to
// decode or decode with errors are counted, not hidden.
#ifndef HYHOST_VIDEO_DECODER_H
#define HYHOST_VIDEO_DECODER_H

#include <functional>
#include <set>
#include <string>

#include "av_handles.h"
#include "clip_demuxer.h"

// A decoded picture and the frames of the clip it covers.
struct Picture {
    FrameHandle frame;
    int64_t slot = 0;     // the frame its timestamp rounds to
    int64_t endSlot = 0;  // the frame its duration ends at
    bool damaged = false;
    bool shown = false;
};

class VideoDecoder {
public:
    // Where packets come from: false at the end, with error set when
    // reading cannot go on.
    using PacketSupply = std::function<bool(PacketHandle&, std::string& error)>;

    bool Open(const AVCodecParameters* par, const std::string& clipName, std::string& error);
    const AVCodecContext* Context() const { return decoder_.get(); }

    // The next picture in presentation order, timed on the timeline; one
    // without a time takes frame untimedSlot. False at the end of the clip
    // (error empty) or when decoding cannot go on (error set).
    bool Decode(Picture& out, const ClipTimeline& timeline, int64_t untimedSlot,
                const PacketSupply& supply, std::string& error);
    // Forgets what was decoded, as before a seek.
    void Reset();

    // Frames whose picture failed to decode.
    bool Lost(int64_t n) const { return lost_.count(n) != 0; }
    void MarkLost(int64_t n) { lost_.insert(n); }

private:
    void passOver(int64_t slot);

    std::string clipName_;
    CodecHandle decoder_;
    int64_t lastSentSlot_ = -1;
    std::set<int64_t> awaited_;  // frames of the packets sent whose pictures are still to come
    std::set<int64_t> lost_;
    int64_t errors_ = 0;
    bool drained_ = false;
};

#endif
