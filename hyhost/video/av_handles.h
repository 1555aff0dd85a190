// av_handles.h - FFmpeg's objects held by unique_ptr, each freed by its own
// library's call when its holder goes, so that no path (an early return, a
// failure half-way through setting up) has to remember to free it.
#ifndef HYHOST_AV_HANDLES_H
#define HYHOST_AV_HANDLES_H

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct AVFreeFormat {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
// An output's context (made by avformat_alloc_output_context2, never opened
// for input).
struct AVFreeOutputFormat {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
// A context made by avio_alloc_context, with the buffer it was given.
struct AVFreeIO {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct AVFreeAudioFifo {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
struct AVFreeCodec {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct AVFreeFrame {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct AVFreePacket {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct AVFreeCodecParameters {
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct AVFreeSws {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct AVFreeSwr {
    void operator()(SwrContext* c) const { swr_free(&c); }
};

using FormatHandle = std::unique_ptr<AVFormatContext, AVFreeFormat>;
using OutputFormatHandle = std::unique_ptr<AVFormatContext, AVFreeOutputFormat>;
using IOHandle = std::unique_ptr<AVIOContext, AVFreeIO>;
using AudioFifoHandle = std::unique_ptr<AVAudioFifo, AVFreeAudioFifo>;
using CodecHandle = std::unique_ptr<AVCodecContext, AVFreeCodec>;
using FrameHandle = std::unique_ptr<AVFrame, AVFreeFrame>;
using PacketHandle = std::unique_ptr<AVPacket, AVFreePacket>;
using CodecParametersHandle = std::unique_ptr<AVCodecParameters, AVFreeCodecParameters>;
using SwsHandle = std::unique_ptr<SwsContext, AVFreeSws>;
using SwrHandle = std::unique_ptr<SwrContext, AVFreeSwr>;

inline FrameHandle NewFrame() { return FrameHandle(av_frame_alloc()); }
inline PacketHandle NewPacket() { return PacketHandle(av_packet_alloc()); }

#endif
