// encoder_setup.cpp - choosing the encoders, their formats and options.
#include "encoder_setup.h"

#include <sys/mman.h>

#include <vector>

#include "codec_open.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// What a sound encoder's set-up may take (libvorbis's is a few megabytes).
constexpr size_t kSoundEncoderRoom = size_t(32) << 20;

// Whether the process's address space has room for bytes more: mapped and
// let go at once, so that it takes nothing.
bool haveRoomFor(size_t bytes) {
    void* room =
        ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) return false;
    ::munmap(room, bytes);
    return true;
}

const AVCodec* chooseVideoEncoder(const OutputSettings& s, const AVOutputFormat* of) {
    if (!s.codec.empty()) return avcodec_find_encoder_by_name(s.codec.c_str());
    if (of->video_codec == AV_CODEC_ID_H264)
        if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    if (const AVCodec* c = avcodec_find_encoder(of->video_codec)) return c;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// The format frames go to the encoder in: 4:2:0 where the encoder takes
// it, as the ffmpeg command line is asked for. An odd width or height has
// no whole 4:2:0 picture, so such a frame goes in the format FFmpeg's
// tools choose for RGB frames among the encoder's formats that keep the
// colour whole in that direction (yuv444p for H.264). NONE when the
// encoder has no such format.
AVPixelFormat choosePixelFormat(const AVCodec* codec, int width, int height) {
    if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
    const AVPixelFormat* formats = codec->pix_fmts;
    if (width % 2 == 0 && height % 2 == 0) {
        for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p)
            if (*p == AV_PIX_FMT_YUV420P) return *p;
        return formats[0];
    }
    std::vector<AVPixelFormat> whole;
    for (const AVPixelFormat* p = formats; *p != AV_PIX_FMT_NONE; ++p) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*p);
        if (!d || (d->flags & AV_PIX_FMT_FLAG_HWACCEL)) continue;
        if ((width % 2 && d->log2_chroma_w) || (height % 2 && d->log2_chroma_h)) continue;
        // The full-range "J" formats are deprecated in favour of a range flag.
        if (*p == AV_PIX_FMT_YUVJ444P || *p == AV_PIX_FMT_YUVJ422P || *p == AV_PIX_FMT_YUVJ440P)
            continue;
        whole.push_back(*p);
    }
    if (whole.empty()) return AV_PIX_FMT_NONE;
    whole.push_back(AV_PIX_FMT_NONE);
    return avcodec_find_best_pix_fmt_of_list(whole.data(), AV_PIX_FMT_ARGB, 0, nullptr);
}

}  // namespace

CodecHandle OpenVideoEncoder(const OutputSettings& s, const AVOutputFormat* of,
                             std::string& error) {
    const AVCodec* codec = chooseVideoEncoder(s, of);
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) {
        error = "no video encoder named '" + s.codec + "' (see 'ffmpeg -encoders')";
        return nullptr;
    }
    // Asked of the container now, the muxer would refuse it only at its header.
    if (avformat_query_codec(of, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
        error = "the " + std::string(of->name) + " format cannot hold " + codec->name + " video";
        return nullptr;
    }
    CodecHandle video(avcodec_alloc_context3(codec));
    if (!video) {
        error = "out of memory";
        return nullptr;
    }
    video->width = s.width;
    video->height = s.height;
    video->time_base = AVRational{s.frameRate.den, s.frameRate.num};
    video->framerate = AVRational{s.frameRate.num, s.frameRate.den};
    video->pix_fmt = choosePixelFormat(codec, s.width, s.height);
    if (video->pix_fmt == AV_PIX_FMT_NONE) {
        error = std::string("the encoder ") + codec->name +
                " takes frames only with their colour at half resolution, which needs an even "
                "width and "
                "height, not " +
                std::to_string(s.width) + "x" + std::to_string(s.height) +
                " (choose one with --size, another encoder with --codec, or write an image "
                "sequence)";
        return nullptr;
    }
    video->thread_count = 0;
    if (codec->id == AV_CODEC_ID_MPEG4) video->bit_rate = int64_t(s.width) * s.height * 8;
    if (of->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!s.preset.empty()) av_opt_set(video->priv_data, "preset", s.preset.c_str(), 0);
    if (s.crf >= 0) av_opt_set_int(video->priv_data, "crf", s.crf, 0);
    const int r = avcodec_open2(video.get(), codec, nullptr);
    if (r < 0) {
        error = std::string("cannot open the video encoder ") + codec->name + ": " + AVErrorText(r);
        return nullptr;
    }
    return video;
}

CodecHandle OpenSoundEncoder(const OutputSettings& settings, const AVOutputFormat* of,
                             std::string& error) {
    const bool named = !settings.audioCodec.empty();
    if (!named && of->audio_codec == AV_CODEC_ID_NONE) return nullptr;
    const AVCodec* codec = named ? avcodec_find_encoder_by_name(settings.audioCodec.c_str())
                                 : avcodec_find_encoder(of->audio_codec);
    if (named && (!codec || codec->type != AVMEDIA_TYPE_AUDIO)) {
        error =
            "no sound encoder named '" + settings.audioCodec + "' (ffmpeg -encoders lists them)";
        return nullptr;
    }
    if (named && avformat_query_codec(of, codec->id, FF_COMPLIANCE_NORMAL) != 1) {
        error = "the " + std::string(of->name) + " format cannot hold " + settings.audioCodec +
                " sound";
        return nullptr;
    }
    if (!codec) return nullptr;
    CodecHandle sound(avcodec_alloc_context3(codec));
    // libvorbis does not check its allocations and crashes when one fails:
    // room for its set-up is asked for first, so that a process near its
    // memory limit fails here, in words.
    if (!sound || !haveRoomFor(kSoundEncoderRoom)) {
        error = "out of memory for the sound encoder";
        return nullptr;
    }
    sound->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    sound->sample_rate = kAudioRate;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&sound->ch_layout, &stereo);
    sound->bit_rate = 160000;
    sound->time_base = AVRational{1, kAudioRate};
    if (of->flags & AVFMT_GLOBALHEADER) sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(sound.get(), codec, nullptr) < 0) {
        if (named) error = "cannot start the sound encoder " + settings.audioCodec;
        return nullptr;
    }
    return sound;
}
