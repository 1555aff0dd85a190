// sound_queue.cpp - a clip's sound through its decoder and libswresample.
#include "sound_queue.h"

#include <algorithm>
#include <numeric>

#include "codec_open.h"
#include "frame_source.h"

bool SoundQueue::Open(const AVStream* stream, int64_t videoOrigin, AVRational videoTimeBase,
                      const std::string& clipName) {
    std::string ignored;
    decoder_ = OpenDecoder(stream->codecpar, 0, clipName, ignored);
    frame_ = NewFrame();
    if (!decoder_ || !frame_) return false;
    timeBase_ = stream->time_base;
    startTime_ = av_rescale_q(videoOrigin, videoTimeBase, timeBase_);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    const int r =
        swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, kAudioRate, &decoder_->ch_layout,
                            decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr);
    resampler_.reset(swr);
    return r >= 0 && swr_init(resampler_.get()) >= 0;
}

void SoundQueue::Decode(const AVPacket* p) {
    if (avcodec_send_packet(decoder_.get(), p) < 0) return;  // a broken sound packet is left out
    while (avcodec_receive_frame(decoder_.get(), frame_.get()) >= 0) {
        append(frame_.get());
        av_frame_unref(frame_.get());
    }
}

void SoundQueue::Restart(bool intoClip) {
    avcodec_flush_buffers(decoder_.get());
    swr_close(resampler_.get());
    swr_init(resampler_.get());
    samples_.clear();
    start_ = -1;
    aligned_ = intoClip;
    settling_ = intoClip ? 1 : 0;
    nextAt_ = kNoTime;
}

int64_t SoundQueue::end() const { return start_ + int64_t(samples_.size() / kAudioChannels); }

void SoundQueue::append(const AVFrame* f) {
    int skip = 0;  // samples of f left out
    if (start_ < 0) {
        // Place the first samples after a seek or at the start by their time.
        const int64_t pts =
            f->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : f->best_effort_timestamp;
        if (!aligned_ || f->sample_rate <= 0) {
            start_ = av_rescale_q(pts - startTime_, timeBase_, AVRational{1, kAudioRate});
        } else {
            // Into the clip, the resampler starts afresh at an input sample
            // where both rates' clocks meet, as they do at the clip's
            // start: from there on it makes the samples a reading from
            // the start makes, and segments rendered apart join. Samples
            // are counted on from the first frame's time, as a container's
            // clock (milliseconds in Matroska) may be coarser than they are.
            if (nextAt_ == kNoTime)
                nextAt_ = av_rescale_q(pts - startTime_, timeBase_, AVRational{1, f->sample_rate});
            const int64_t at = nextAt_;
            nextAt_ += f->nb_samples;
            if (settling_ > 0) {
                --settling_;
                return;
            }
            const int64_t meet =
                f->sample_rate / std::gcd(int64_t(f->sample_rate), int64_t(kAudioRate));
            const int64_t past = ((at % meet) + meet) % meet;
            skip = int(past ? meet - past : 0);
            if (skip >= f->nb_samples) return;  // the next frame has the meeting point
            start_ = (at + skip) / meet * (kAudioRate * meet / f->sample_rate);
        }
    }
    const int maxOut = swr_get_out_samples(resampler_.get(), f->nb_samples - skip);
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
    const int got = swr_convert(resampler_.get(), outPlanes, maxOut, in, f->nb_samples - skip);
    if (got > 0) samples_.insert(samples_.end(), out.begin(), out.begin() + got * kAudioChannels);
}

void SoundQueue::Take(int64_t first, int64_t count, std::vector<float>& audio) {
    if (start_ < 0) return;
    const int64_t held = int64_t(samples_.size() / kAudioChannels);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = first + i - start_;
        if (at < 0 || at >= held) continue;
        for (int c = 0; c < kAudioChannels; ++c)
            audio[size_t(i) * kAudioChannels + c] = samples_[size_t(at) * kAudioChannels + c];
    }
    const int64_t drop = std::min<int64_t>(first + count - start_, held);
    if (drop > 0) {
        samples_.erase(samples_.begin(), samples_.begin() + drop * kAudioChannels);
        start_ += drop;
    }
}
