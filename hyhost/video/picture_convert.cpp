// picture_convert.cpp - libswscale with slice threads, and the encoder's
// 4:2:0 pictures made by Yuv420FromARGB where it agrees with libswscale.
#include "picture_convert.h"
#include "video_testing.h"

#include "conversion_path.h"
#include "usable_cpus.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "support/cpudispatch.h"

namespace {
void keepPixels(void*, uint8_t*) {}  // the image owns them

// The plug-in's pictures from a YUV clip are made as FFmpeg makes the BGRA
// frames it hands a frei0r filter, then turned round into the plug-in's byte
// order: libswscale's YUV-to-ARGB and YUV-to-BGRA roads round differently,
// and this way a clip gives the same pixels through hyhost and through
// FFmpeg's frei0r filter.
bool viaBGRA(int srcFormat, int dstFormat) {
    if (dstFormat != AV_PIX_FMT_ARGB) return false;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(srcFormat));
    return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && !(d->flags & AV_PIX_FMT_FLAG_PAL) &&
           d->nb_components >= 3;
}

// Each 32-bit pixel's bytes reversed, in rows from top to bottom. The
// portable form works four pixels a step in plain SSE2 shifts and masks (the
// baseline the program is built for); with AVX2 one byte shuffle turns eight
// pixels round, at a tenth of the cost (a 1080p picture's bands in 0.03 ms
// rather than 0.32 ms, on top of libswscale's 0.5 ms).
void turnRoundPortable(uint8_t* row, size_t n) {
    typedef uint32_t Pixels __attribute__((vector_size(16)));
    const Pixels lowMid = {0xFF00, 0xFF00, 0xFF00, 0xFF00}, highMid = lowMid << 8;
    size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        Pixels v;
        std::memcpy(&v, row + x * 4, 16);
        v = (v << 24) | ((v << 8) & highMid) | ((v >> 8) & lowMid) | (v >> 24);
        std::memcpy(row + x * 4, &v, 16);
    }
    for (; x < n; ++x) {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        v = __builtin_bswap32(v);
        std::memcpy(row + x * 4, &v, 4);
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void turnRoundAVX2(uint8_t* row, size_t n) {
    const __m256i reverse =
        _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                         3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(row + x * 4);
        _mm256_storeu_si256(at, _mm256_shuffle_epi8(_mm256_loadu_si256(at), reverse));
    }
    turnRoundPortable(row + x * 4, n - x);
}
#endif

using TurnRound = void (*)(uint8_t*, size_t);
std::atomic<TurnRound> gTurnRoundForTests{nullptr};
std::atomic<bool> gOwnYuv420Allowed{true};

TurnRound fastestTurnRound() {
#if defined(__x86_64__) || defined(__i386__)
    static const TurnRound chosen = CpuRunsPath(kCpuPathAVX2) ? turnRoundAVX2 : turnRoundPortable;
    return chosen;
#else
    return turnRoundPortable;
#endif
}

void bgraToARGB(AVFrame* frame, int top, int bottom) {
    TurnRound turnRound = gTurnRoundForTests.load(std::memory_order_relaxed);
    if (!turnRound) turnRound = FastConversionPaths() ? fastestTurnRound() : turnRoundPortable;
    for (int y = top; y < bottom; ++y)
        turnRound(frame->data[0] + ptrdiff_t(y) * frame->linesize[0], size_t(frame->width));
}
// A picture of the format and size with its planes allocated; null when out of memory.
FrameHandle newPicture(int format, int width, int height) {
    FrameHandle f = NewFrame();
    if (!f) return nullptr;
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 0) < 0) f.reset();
    return f;
}

// Whether the first bytes of each of the first rows of a plane are the
// same in two pictures (their padding aside).
bool samePlane(const AVFrame* a, const AVFrame* b, int plane, int bytes, int rows) {
    for (int y = 0; y < rows; ++y)
        if (std::memcmp(a->data[plane] + ptrdiff_t(y) * a->linesize[plane],
                        b->data[plane] + ptrdiff_t(y) * b->linesize[plane], size_t(bytes)) != 0)
            return false;
    return true;
}

// Every byte of every plane's rows (padding too) from splitmix64: every
// value, no pattern, the same each time.
void FillWithNoise(AVFrame* frame) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int p = 0; p < 4 && frame->data[p]; ++p) {
        const bool chroma =
            d->nb_components > 2 && (d->comp[1].plane == p || d->comp[2].plane == p);
        const int rows = chroma ? AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h) : frame->height;
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = frame->data[p] + ptrdiff_t(y) * frame->linesize[p];
            for (int x = 0; x + 8 <= frame->linesize[p]; x += 8) {
                uint64_t z = (state += 0x9E3779B97F4A7C15u);
                z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
                z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
                z ^= z >> 31;
                std::memcpy(row + x, &z, 8);  // FFmpeg's rows are padded to 8-byte multiples
            }
        }
    }
}

}  // namespace

void AllowOwnYuv420ForTests(bool allowed) { gOwnYuv420Allowed = allowed; }

bool UsePortablePictureSwapForTests(bool portable) {
    gTurnRoundForTests = portable ? turnRoundPortable : nullptr;
    return portable || fastestTurnRound() != turnRoundPortable;
}

bool PictureConverter::Prepare(int srcFormat, int srcWidth, int srcHeight, int dstFormat,
                               int dstWidth, int dstHeight) {
    turnRound_ = purpose_ == For::Plugin && viaBGRA(srcFormat, dstFormat);
    const int made = turnRound_ ? int(AV_PIX_FMT_BGRA) : dstFormat;
    const int key[6] = {srcWidth, srcHeight, srcFormat, dstWidth, dstHeight, made};
    bool same = context_ != nullptr;
    for (int i = 0; i < 6; ++i) same = same && key[i] == key_[i];
    if (same) return true;
    unitContexts_.clear();
    context_.reset(sws_alloc_context());
    if (!context_) return false;
    SwsContext* context = context_.get();
    const bool scaled = srcWidth != dstWidth || srcHeight != dstHeight;
    const unsigned cores = UsableCpus();
    av_opt_set_int(context, "srcw", srcWidth, 0);
    av_opt_set_int(context, "srch", srcHeight, 0);
    av_opt_set_int(context, "src_format", srcFormat, 0);
    av_opt_set_int(context, "dstw", dstWidth, 0);
    av_opt_set_int(context, "dsth", dstHeight, 0);
    av_opt_set_int(context, "dst_format", made, 0);
    const bool bicubic = scaled || purpose_ == For::Encoder;
    av_opt_set_int(context, "sws_flags", bicubic ? SWS_BICUBIC : SWS_BILINEAR, 0);
    // A picture turned round at its own size is converted in bands on
    // one thread (it is fast, and banding needs the whole context);
    // the rest is shared out over slice threads.
    banded_ = turnRound_ && !scaled;
    const int threads = banded_ ? 1 : int(std::min(cores, 8u));
    av_opt_set_int(context, "threads", threads, 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        context_.reset();
        return false;
    }
    for (int i = 0; i < 6; ++i) key_[i] = key[i];
    if (banded_ && FastConversionPaths()) setUpUnits(srcFormat, srcWidth, srcHeight);
    ownYuv420_ = purpose_ == For::Encoder && gOwnYuv420Allowed && FastConversionPaths() &&
                 srcFormat == AV_PIX_FMT_ARGB && dstFormat == AV_PIX_FMT_YUV420P && !scaled &&
                 yuv420_.Prepare(srcWidth, srcHeight) && ownYuv420Agrees(srcWidth, srcHeight);
    return true;
}

bool PictureConverter::Convert(const AVFrame* src, AVFrame* dst) {
    if (!Prepare(src->format, src->width, src->height, dst->format, dst->width, dst->height))
        return false;
    if (ownYuv420_) {
        // Bands of colour rows on a few threads: a 1080p frame is 1.4 ms of
        // work on one.
        bands_.Run(0, dst->height / 2, size_t(src->linesize[0]) * size_t(src->height),
                   [&](int top, int bottom) {
                       yuv420_.Convert(src->data[0], src->linesize[0], dst->data, dst->linesize,
                                       top, bottom);
                   });
        return true;
    }
    if (!turnRound_) return sws_scale_frame(context_.get(), dst, src) >= 0;
    // The plain path converts the whole picture, then turns it round.
    if (banded_ && FastConversionPaths())
        return unitContexts_.empty() ? convertInBands(src, dst) : convertUnits(src, dst);
    dst->format = AV_PIX_FMT_BGRA;
    const bool ok = sws_scale_frame(context_.get(), dst, src) >= 0;
    dst->format = AV_PIX_FMT_ARGB;
    if (ok) bgraToARGB(dst, 0, dst->height);
    return ok;
}

// A band of rows at a time, each turned round while it is still in the
// cache: the whole picture is written once rather than written, read back
// and written again.
bool PictureConverter::convertInBands(const AVFrame* src, AVFrame* dst) {
    return convertUnit(context_.get(), 0, src->height, src, dst);
}

// Rows [top, bottom) of the picture as a picture of their own, through a
// context made for that many rows.
bool PictureConverter::convertUnit(SwsContext* context, int top, int bottom, const AVFrame* src,
                                   AVFrame* dst) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(src->format));
    // Slices of a subsampled picture start on a whole chroma row.
    const int step = std::max(kBandRows, 1 << d->log2_chroma_h);
    int chromaShift[4] = {};
    for (int c = 1; c <= 2 && c < d->nb_components; ++c)
        chromaShift[d->comp[c].plane] = d->log2_chroma_h;
    uint8_t* target[4] = {dst->data[0] + ptrdiff_t(top) * dst->linesize[0]};
    int done = 0;
    for (int y = 0; y < bottom - top; y += step) {
        const int rows = std::min(step, bottom - top - y);
        // The source as from the slice's first row, the target whole.
        const uint8_t* slice[4] = {};
        for (int p = 0; p < 4 && src->data[p]; ++p)
            slice[p] = src->data[p] + ptrdiff_t((top + y) >> chromaShift[p]) * src->linesize[p];
        const int made = sws_scale(context, slice, src->linesize, y, rows, target, dst->linesize);
        if (made < 0) return false;
        bgraToARGB(dst, top + done, top + std::min(done + made, bottom - top));
        done += made;
    }
    return done == bottom - top;
}

bool PictureConverter::convertUnits(const AVFrame* src, AVFrame* dst) {
    std::atomic<bool> ok{true};
    const size_t bytes = size_t(dst->linesize[0]) * size_t(dst->height);
    bands_.Run(0, int(unitContexts_.size()), bytes, [&](int first, int last) {
        for (int u = first; u < last; ++u)
            if (!convertUnit(unitContexts_[size_t(u)].get(), unitTops_[size_t(u)],
                             unitTops_[size_t(u) + 1], src, dst))
                ok = false;
    });
    return ok;
}

// A large picture is cut into four units of whole bands, each with a context
// of its own, so that the band threads can convert them at once (a 1080p
// frame takes 1.5 ms on one thread in a render). Where a unit's first rows
// would come out other than the whole picture's (a format whose colour rows
// libswscale filters across the cut), one context keeps the job: a picture
// of noise through both shows which.
void PictureConverter::setUpUnits(int format, int width, int height) {
    constexpr int kUnits = 4;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    const int step = std::max(kBandRows, 1 << d->log2_chroma_h);
    if (size_t(width) * size_t(height) * 4 < (size_t(512) << 10) || height < kUnits * step) return;
    std::vector<int> tops;
    for (int u = 0; u < kUnits; ++u) tops.push_back(height * u / kUnits / step * step);
    tops.push_back(height);
    std::vector<SwsHandle> contexts;
    for (int u = 0; u < kUnits; ++u) {
        SwsHandle c(sws_alloc_context());
        if (c) {
            av_opt_copy(c.get(), context_.get());
            av_opt_set_int(c.get(), "srch", tops[size_t(u) + 1] - tops[size_t(u)], 0);
            av_opt_set_int(c.get(), "dsth", tops[size_t(u) + 1] - tops[size_t(u)], 0);
            if (sws_init_context(c.get(), nullptr, nullptr) < 0) c.reset();
        }
        if (!c) break;
        contexts.push_back(std::move(c));
    }
    // The noise picture, through the whole context and through the units.
    const FrameHandle frames[3] = {newPicture(format, width, height),
                                   newPicture(AV_PIX_FMT_ARGB, width, height),
                                   newPicture(AV_PIX_FMT_ARGB, width, height)};
    bool agree = contexts.size() == size_t(kUnits) && frames[0] && frames[1] && frames[2];
    if (agree) {
        FillWithNoise(frames[0].get());
        unitContexts_.swap(contexts);
        unitTops_ = tops;
        agree = convertInBands(frames[0].get(), frames[1].get()) &&
                convertUnits(frames[0].get(), frames[2].get()) &&
                samePlane(frames[1].get(), frames[2].get(), 0, width * 4, height);
        if (!agree) unitContexts_.swap(contexts);
    }
}

// Yuv420FromARGB follows libswscale's arithmetic as it runs on x86; a
// picture of noise through both, at the size about to be converted, shows
// whether this machine's libswscale does the same.
bool PictureConverter::ownYuv420Agrees(int width, int height) {
    const FrameHandle frames[3] = {newPicture(AV_PIX_FMT_ARGB, width, height),
                                   newPicture(AV_PIX_FMT_YUV420P, width, height),
                                   newPicture(AV_PIX_FMT_YUV420P, width, height)};
    bool agree = frames[0] && frames[1] && frames[2];
    if (agree) {
        FillWithNoise(frames[0].get());
        agree = sws_scale_frame(context_.get(), frames[1].get(), frames[0].get()) >= 0;
        yuv420_.Convert(frames[0]->data[0], frames[0]->linesize[0], frames[2]->data,
                        frames[2]->linesize);
        for (int p = 0; agree && p < 3; ++p)
            agree = samePlane(frames[1].get(), frames[2].get(), p, p ? width / 2 : width,
                              p ? height / 2 : height);
    }
    return agree;
}

FrameHandle WrapImage(GWorldPtr image) {
    FrameHandle frame = NewFrame();
    if (!frame) return nullptr;
    PixMapHandle pm = GetGWorldPixMap(image);
    Rect b;
    GetPortBounds(image, &b);
    frame->format = AV_PIX_FMT_ARGB;
    frame->width = b.right - b.left;
    frame->height = b.bottom - b.top;
    frame->data[0] = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
    frame->linesize[0] = GetPixRowBytes(pm);
    frame->buf[0] = av_buffer_create(
        frame->data[0], size_t(frame->linesize[0]) * size_t(frame->height), keepPixels, nullptr, 0);
    if (!frame->buf[0]) frame.reset();
    return frame;
}
