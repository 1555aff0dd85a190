// sound_encoder.cpp - resampling, queueing and encoding the render's sound.
#include "sound_encoder.h"

#include <algorithm>

#include "frame_source.h"

// Converts the render's interleaved floats to the encoder's sample format and collects them in a
// FIFO, because sound arrives per video frame while the encoder takes blocks of its own size.
// Start must succeed with Active true before Write is called; Finish comes last, once. The
// encoder's layout, format and frame size are read before it is moved into the stream.
bool SoundEncoder::Start(CodecHandle encoder, MuxedFile& file, const std::string& askedName,
                         std::string& error) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    const bool resamples =
        swr_alloc_set_opts2(&swr, &encoder->ch_layout, encoder->sample_fmt, kAudioRate, &stereo,
                            AV_SAMPLE_FMT_FLT, kAudioRate, 0, nullptr) >= 0;
    swr_.reset(swr);
    if (!resamples || swr_init(swr_.get()) < 0) {
        if (!askedName.empty()) error = "cannot start the sound encoder " + askedName;
        return askedName.empty();
    }
    // An encoder that reports 0 sets no block size, so 1024 is used.
    frameSize_ = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    fifo_.reset(av_audio_fifo_alloc(encoder->sample_fmt, kAudioChannels, frameSize_ * 4));
    frame_ = NewFrame();
    if (!fifo_ || !frame_ || !stream_.Start(std::move(encoder), file)) {
        error = "out of memory";
        return false;
    }
    active_ = true;
    return true;
}

bool SoundEncoder::Write(const std::vector<float>& audio, std::string& error) {
    const int count = int(audio.size() / kAudioChannels);
    if (count > 0) {
        const AVCodecContext* c = stream_.Context();
        FrameHandle converted = NewFrame();
        if (converted) {
            converted->nb_samples = count;
            converted->format = c->sample_fmt;
            av_channel_layout_copy(&converted->ch_layout, &c->ch_layout);
        }
        if (!converted || av_frame_get_buffer(converted.get(), 0) < 0) {
            error = "out of memory";
            return false;
        }
        // Interleaved input is a single plane, whatever layout the encoder wants.
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(audio.data())};
        const int got = swr_convert(swr_.get(), converted->data, count, in, count);
        if (got > 0)
            av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted->data), got);
    }
    return drain(false, error);
}

bool SoundEncoder::Finish(std::string& error) {
    return drain(true, error) && stream_.Encode(nullptr, error);
}

// Encodes whole encoder frames from the queue; at the end the rest too.
bool SoundEncoder::drain(bool atEnd, std::string& error) {
    const AVCodecContext* c = stream_.Context();
    AVAudioFifo* fifo = fifo_.get();
    while (av_audio_fifo_size(fifo) >= frameSize_ || (atEnd && av_audio_fifo_size(fifo) > 0)) {
        const int n = std::min(av_audio_fifo_size(fifo), frameSize_);
        // The encoder may still hold the previous buffer, so each block gets a new one. Unref also
        // clears the fields, which must be set again before allocating.
        av_frame_unref(frame_.get());
        frame_->nb_samples = n;
        frame_->format = c->sample_fmt;
        frame_->sample_rate = kAudioRate;
        av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(frame_.get(), 0) < 0) {
            error = "out of memory";
            return false;
        }
        av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame_->data), n);
        // Times count samples: 0, 1024, 2048 and so on.
        frame_->pts = samples_;
        samples_ += n;
        if (!stream_.Encode(frame_.get(), error)) return false;
    }
    return true;
}
