// stream_encoder.h - one stream of an encoded output: its opened encoder,
// whose packets go to the file's muxer as they come out.
#ifndef HYHOST_STREAM_ENCODER_H
#define HYHOST_STREAM_ENCODER_H

#include <string>

#include "av_handles.h"
#include "muxed_file.h"

class StreamEncoder {
public:
    // Takes the opened encoder and adds its stream to the file; false when
    // out of memory.
    bool Start(CodecHandle encoder, MuxedFile& file);
    AVCodecContext* Context() const { return encoder_.get(); }
    AVStream* Stream() const { return stream_; }
    // Encodes the frame (null at the end, to drain the encoder) and hands
    // what comes out to the file; false with a message.
    bool Encode(const AVFrame* frame, std::string& error);

private:
    CodecHandle encoder_;
    AVStream* stream_ = nullptr;  // the file's
    MuxedFile* file_ = nullptr;
    PacketHandle packet_;
};

#endif
