// codec_open.cpp - opening a stream's decoder.
#include "codec_open.h"

std::string AVErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // For a code it doesn't know, av_strerror still writes a generic text, so its result isn't
    // needed.
    av_strerror(code, text, sizeof text);
    return text;
}

CodecHandle OpenDecoder(const AVCodecParameters* par, int threads, const std::string& clipName,
                        std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        error = "no decoder for the pictures of " + clipName;
        return nullptr;
    }
    CodecHandle ctx(avcodec_alloc_context3(codec));
    // The parameters are copied into the context, so par stays the caller's; on failure the handle
    // frees the context.
    if (!ctx || avcodec_parameters_to_context(ctx.get(), par) < 0) {
        error = "cannot set up the decoder for " + clipName;
        return nullptr;
    }
    // This has to precede avcodec_open2, which starts the decoder's threads.
    ctx->thread_count = threads;
    const int r = avcodec_open2(ctx.get(), codec, nullptr);
    if (r < 0) {
        error = "cannot open the decoder for " + clipName + ": " + AVErrorText(r);
        return nullptr;
    }
    return ctx;
}
