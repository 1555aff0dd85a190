// sound_encoder.h - the render's sound into an encoded output: the
// plug-in's 48 kHz stereo floats resampled to the encoder's sample format
// and cut into frames of the encoder's size.
#ifndef HYHOST_SOUND_ENCODER_H
#define HYHOST_SOUND_ENCODER_H

#include <string>
#include <vector>

#include "stream_encoder.h"

class SoundEncoder {
public:
    // Takes the opened encoder and adds its stream to the file. A resampler
    // that cannot be set up leaves the output without sound (Active false),
    // which is an error only for an encoder asked for by name (askedName;
    // empty for the container's own).
    bool Start(CodecHandle encoder, MuxedFile& file, const std::string& askedName,
               std::string& error);
    bool Active() const { return active_; }
    // One frame's sound (interleaved stereo floats).
    bool Write(const std::vector<float>& audio, std::string& error);
    // Encodes what is left and drains the encoder.
    bool Finish(std::string& error);

private:
    bool drain(bool atEnd, std::string& error);

    StreamEncoder stream_;
    SwrHandle swr_;
    AudioFifoHandle fifo_;  // samples waiting for a whole encoder frame
    FrameHandle frame_;
    bool active_ = false;
    int frameSize_ = 1024;
    int64_t samples_ = 0;
};

#endif
