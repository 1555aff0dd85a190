// sound_queue.h - a clip's sound decoded as it is read, resampled to
// interleaved stereo float at the host's rate, and kept in a queue from the
// first sample still needed. After a seek into the clip, the resampler
// starts where the two rates' clocks meet, so that segments rendered apart
// join sample for sample.
#ifndef HYHOST_SOUND_QUEUE_H
#define HYHOST_SOUND_QUEUE_H

#include <deque>
#include <string>
#include <vector>

#include "av_handles.h"

class SoundQueue {
public:
    // Sets up the decoder and resampler for the stream, whose samples are
    // placed against the video's first timestamp (in the video's time
    // base). False when the sound cannot be used.
    bool Open(const AVStream* stream, int64_t videoOrigin, AVRational videoTimeBase,
              const std::string& clipName);
    // Decodes a packet's sound into the queue (null drains the decoder).
    void Decode(const AVPacket* p);
    // Forgets what was decoded; intoClip when reading starts again after
    // the clip's start (so that the resampler's start is aligned).
    void Restart(bool intoClip);
    // Whether the queue holds samples [first, first + count), or more.
    bool Holds(int64_t first, int64_t count) const { return start_ >= 0 && end() >= first + count; }
    // Copies samples [first, first + count) (silence where it has none)
    // into audio, and forgets those before first + count.
    void Take(int64_t first, int64_t count, std::vector<float>& audio);

private:
    void append(const AVFrame* f);
    int64_t end() const;

    CodecHandle decoder_;
    SwrHandle resampler_;
    FrameHandle frame_;
    AVRational timeBase_{1, 1};  // of the stream
    int64_t startTime_ = 0;      // the video's first timestamp, in the stream's time base
    std::deque<float> samples_;
    int64_t start_ = -1;    // sample number of samples_'s first sample
    bool aligned_ = false;  // reading started into the clip: the resampler's start is aligned
    int settling_ = 0;      // sound frames still to leave out after a seek
    static constexpr int64_t kNoTime = INT64_MIN;
    int64_t nextAt_ = kNoTime;  // input sample the next sound frame starts at, after a seek
};

#endif
