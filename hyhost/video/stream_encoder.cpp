// stream_encoder.cpp - frames in, packets out to the muxer.
#include "stream_encoder.h"

#include "codec_open.h"

// Feeds frames to one encoder and passes each packet that comes out to the shared muxer file,
// which is borrowed and must outlive this object.
bool StreamEncoder::Start(CodecHandle encoder, MuxedFile& file) {
    encoder_ = std::move(encoder);
    file_ = &file;
    stream_ = file.AddStream(encoder_.get());
    packet_ = NewPacket();
    return stream_ && packet_;
}

bool StreamEncoder::Encode(const AVFrame* frame, std::string& error) {
    int r = avcodec_send_frame(encoder_.get(), frame);
    if (r < 0 && r != AVERROR_EOF) {
        error = "cannot encode " + file_->Target().string() + ": " + AVErrorText(r);
        return false;
    }
    // Emptying the encoder until it asks for more input keeps the next send from being refused
    // with EAGAIN.
    while ((r = avcodec_receive_packet(encoder_.get(), packet_.get())) >= 0) {
        // From 1/48000 to 1/1000, for example, time 1024 becomes 21.
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        std::shared_ptr<AVPacket> queued(av_packet_alloc(), AVFreePacket());
        if (!queued) {
            error = "out of memory";
            return false;
        }
        // Moving the reference leaves packet_ blank for the next receive.
        av_packet_move_ref(queued.get(), packet_.get());
        if (!file_->Submit(std::move(queued), error)) return false;
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
        error = "cannot encode " + file_->Target().string() + ": " + AVErrorText(r);
        return false;
    }
    return true;
}
