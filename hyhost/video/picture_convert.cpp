// picture_convert.cpp - libswscale with slice threads.
#include "picture_convert.h"

#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace {
void keepPixels(void*, uint8_t*) {}  // the image owns them
}  // namespace

PictureConverter::~PictureConverter() { sws_freeContext(context_); }

bool PictureConverter::Convert(const AVFrame* src, AVFrame* dst) {
    const int key[6] = {src->width, src->height, src->format, dst->width, dst->height, dst->format};
    bool same = context_ != nullptr;
    for (int i = 0; i < 6; ++i) same = same && key[i] == key_[i];
    if (!same) {
        sws_freeContext(context_);
        context_ = sws_alloc_context();
        if (!context_) return false;
        const bool scaled = src->width != dst->width || src->height != dst->height;
        const unsigned cores = std::thread::hardware_concurrency();
        av_opt_set_int(context_, "srcw", src->width, 0);
        av_opt_set_int(context_, "srch", src->height, 0);
        av_opt_set_int(context_, "src_format", src->format, 0);
        av_opt_set_int(context_, "dstw", dst->width, 0);
        av_opt_set_int(context_, "dsth", dst->height, 0);
        av_opt_set_int(context_, "dst_format", dst->format, 0);
        const bool bicubic = scaled || purpose_ == For::Encoder;
        av_opt_set_int(context_, "sws_flags", bicubic ? SWS_BICUBIC : SWS_BILINEAR, 0);
        av_opt_set_int(context_, "threads", cores > 8 ? 8 : cores ? int(cores) : 1, 0);
        if (sws_init_context(context_, nullptr, nullptr) < 0) {
            sws_freeContext(context_);
            context_ = nullptr;
            return false;
        }
        for (int i = 0; i < 6; ++i) key_[i] = key[i];
    }
    return sws_scale_frame(context_, dst, src) >= 0;
}

AVFrame* WrapImage(GWorldPtr image) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    PixMapHandle pm = GetGWorldPixMap(image);
    Rect b;
    GetPortBounds(image, &b);
    frame->format = AV_PIX_FMT_ARGB;
    frame->width = b.right - b.left;
    frame->height = b.bottom - b.top;
    frame->data[0] = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
    frame->linesize[0] = GetPixRowBytes(pm);
    frame->buf[0] = av_buffer_create(frame->data[0], size_t(frame->linesize[0]) * size_t(frame->height),
                                     keepPixels, nullptr, 0);
    if (!frame->buf[0]) av_frame_free(&frame);
    return frame;
}
