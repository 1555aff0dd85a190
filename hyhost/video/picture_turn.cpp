// picture_turn.cpp - the display matrix read as FFmpeg's tools read it, and
// the pictures' planes turned sample by sample.
#include "picture_turn.h"

#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// The angle FFmpeg's tools turn the picture by, clockwise, 0 to 360 (NaN for
// a matrix that turns nothing into a picture).
double clockwiseDegrees(const int32_t* matrix) {
    double theta = matrix ? -std::round(av_display_rotation_get(matrix)) : 0.0;
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    return theta;
}

// Where an upright plane's samples come from: sample (x, y) is stored at
// origin + x * across + y * down, whichever the turn (a transpose makes
// the stored picture's columns the upright one's rows).
struct PlaneWalk {
    const uint8_t* origin;
    ptrdiff_t across, down;
};

PlaneWalk walkOf(const PictureTurn& turn, const uint8_t* in, int stride, int step, int inWidth,
                 int inHeight) {
    const ptrdiff_t row = stride, sample = step;
    const int t = int(turn.transpose);
    if (t < 0) {
        // Across a stored row, down the rows; a flip walks them backwards.
        const ptrdiff_t x0 = turn.hflip ? inWidth - 1 : 0, y0 = turn.vflip ? inHeight - 1 : 0;
        return {in + y0 * row + x0 * sample, turn.hflip ? -sample : sample,
                turn.vflip ? -row : row};
    }
    // Across the upright picture is down the stored one, backwards where
    // FFmpeg's direction reads the rows from the bottom, or the upright
    // picture is flipped after (the two undo each other).
    const bool rowsBack = ((t & 1) != 0) != turn.hflip;
    const bool columnsBack = ((t & 2) != 0) != turn.vflip;
    const ptrdiff_t y0 = rowsBack ? inHeight - 1 : 0, x0 = columnsBack ? inWidth - 1 : 0;
    return {in + y0 * row + x0 * sample, rowsBack ? -row : row, columnsBack ? -sample : sample};
}

// Tiles keep a transpose's reads down the stored rows within the cache.
constexpr int kTile = 32;

template <int kStep>
void turnPlane(const PlaneWalk& w, int step, int outWidth, int outHeight, uint8_t* dst,
               int dstStride) {
    const int bytes = kStep ? kStep : step;
    for (int ty = 0; ty < outHeight; ty += kTile) {
        const int yEnd = std::min(ty + kTile, outHeight);
        for (int tx = 0; tx < outWidth; tx += kTile) {
            const int xEnd = std::min(tx + kTile, outWidth);
            for (int y = ty; y < yEnd; ++y) {
                uint8_t* out = dst + ptrdiff_t(y) * dstStride;
                const uint8_t* in = w.origin + y * w.down;
                for (int x = tx; x < xEnd; ++x)
                    std::memcpy(out + ptrdiff_t(x) * bytes, in + x * w.across, size_t(bytes));
            }
        }
    }
}

}  // namespace

PictureTurn TurnOfDisplayMatrix(const int32_t* matrix) {
    using T = PictureTurn::Transpose;
    PictureTurn turn;
    const double theta = clockwiseDegrees(matrix);
    if (std::fabs(theta - 90) < 1.0) {
        turn.transpose = matrix[3] > 0 ? T::CounterClockwiseFlip : T::Clockwise;
    } else if (std::fabs(theta - 180) < 1.0) {
        turn.hflip = matrix[0] < 0;
        turn.vflip = matrix[4] < 0;
    } else if (std::fabs(theta - 270) < 1.0) {
        turn.transpose = matrix[3] < 0 ? T::ClockwiseFlip : T::CounterClockwise;
    } else if (std::fabs(theta) < 1.0) {
        turn.vflip = matrix && matrix[4] < 0;
    }
    return turn;
}

bool TurnsByPlanes(int format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    return d &&
           !(d->flags &
             (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) &&
           d->log2_chroma_w == d->log2_chroma_h;
}

void TurnPicture(const PictureTurn& turn, const AVFrame* src, AVFrame* dst) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(src->format));
    int steps[4] = {};
    av_image_fill_max_pixsteps(steps, nullptr, d);
    for (int p = 0; p < 4 && src->data[p] && dst->data[p]; ++p) {
        const int sub = p == 1 || p == 2 ? d->log2_chroma_w : 0;
        const PlaneWalk w =
            walkOf(turn, src->data[p], src->linesize[p], steps[p], AV_CEIL_RSHIFT(src->width, sub),
                   AV_CEIL_RSHIFT(src->height, sub));
        const int width = AV_CEIL_RSHIFT(dst->width, sub),
                  height = AV_CEIL_RSHIFT(dst->height, sub);
        uint8_t* out = dst->data[p];
        switch (steps[p]) {
            case 1: turnPlane<1>(w, 1, width, height, out, dst->linesize[p]); break;
            case 2: turnPlane<2>(w, 2, width, height, out, dst->linesize[p]); break;
            case 4: turnPlane<4>(w, 4, width, height, out, dst->linesize[p]); break;
            default: turnPlane<0>(w, steps[p], width, height, out, dst->linesize[p]);
        }
    }
}

bool TurnedConversion::Convert(const AVFrame* src, AVFrame* dst, PictureConverter& converter) {
    if (!turn_.Any()) return converter.Convert(src, dst);
    const bool swap = turn_.SwapsSize();
    if (TurnsByPlanes(src->format)) {
        AVFrame* turned =
            scratch(src->format, swap ? src->height : src->width, swap ? src->width : src->height);
        if (!turned) return false;
        TurnPicture(turn_, src, turned);
        return converter.Convert(turned, dst);
    }
    AVFrame* stored =
        scratch(dst->format, swap ? dst->height : dst->width, swap ? dst->width : dst->height);
    if (!stored || !converter.Convert(src, stored)) return false;
    TurnPicture(turn_, stored, dst);
    return true;
}

bool TurnedConversion::Prepare(PictureConverter& converter, int srcFormat, int srcWidth,
                               int srcHeight, int dstFormat, int dstWidth, int dstHeight) {
    if (turn_.SwapsSize()) {
        if (TurnsByPlanes(srcFormat))
            std::swap(srcWidth, srcHeight);
        else
            std::swap(dstWidth, dstHeight);
    }
    return converter.Prepare(srcFormat, srcWidth, srcHeight, dstFormat, dstWidth, dstHeight);
}

AVFrame* TurnedConversion::scratch(int format, int width, int height) {
    AVFrame* f = scratch_.get();
    if (f && f->format == format && f->width == width && f->height == height) return f;
    scratch_ = NewFrame();
    if (!scratch_) return nullptr;
    scratch_->format = format;
    scratch_->width = width;
    scratch_->height = height;
    if (av_frame_get_buffer(scratch_.get(), 0) < 0) scratch_.reset();
    return scratch_.get();
}
