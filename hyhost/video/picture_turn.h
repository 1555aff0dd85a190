// picture_turn.h - a clip's pictures turned upright by the display matrix
// its video stream carries (a phone held upright records its pictures on
// their side), as FFmpeg's tools turn them by default: a quarter turn is a
// transpose with or without a flip, a half turn a horizontal and vertical
// flip, in the same steps and with the same bytes as FFmpeg's transpose,
// hflip and vflip filters.
#ifndef HYHOST_PICTURE_TURN_H
#define HYHOST_PICTURE_TURN_H

#include <cstdint>

#include "av_handles.h"
#include "picture_convert.h"

struct PictureTurn {
    // FFmpeg's transpose directions, by their numbers there.
    enum class Transpose {
        None = -1,
        CounterClockwiseFlip = 0,
        Clockwise = 1,
        CounterClockwise = 2,
        ClockwiseFlip = 3
    };
    Transpose transpose = Transpose::None;
    bool hflip = false;  // after the transpose, as FFmpeg's tools chain them
    bool vflip = false;

    bool Any() const { return transpose != Transpose::None || hflip || vflip; }
    // A quarter turn: the upright picture is as wide as the stored one is high.
    bool SwapsSize() const { return transpose != Transpose::None; }
};

// What FFmpeg's tools do to show a picture with this display matrix (nine
// 16.16 and 2.30 numbers; null when the stream has none). Turns by other
// angles than quarter turns are not made: the picture stays as stored.
PictureTurn TurnOfDisplayMatrix(const int32_t* matrix);

// Whether a picture of this format is turned plane by plane as FFmpeg's
// filters turn it: one byte step per sample in each plane and colour
// subsampled the same across as down.
bool TurnsByPlanes(int format);

// Turns src into dst, allocated with the turned size and src's format
// (TurnsByPlanes must hold for it).
void TurnPicture(const PictureTurn& turn, const AVFrame* src, AVFrame* dst);

// The clip's pictures, turned and converted into the plug-in's images.
// The planes are turned before the conversion, so that the bytes are those
// of FFmpeg's own decode; a format FFmpeg's filters cannot turn as it is
// is converted first and the plug-in's picture turned. Holds one picture
// of its own between calls; runs on one thread at a time.
class TurnedConversion {
public:
    explicit TurnedConversion(PictureTurn turn) : turn_(turn) {}
    const PictureTurn& Turn() const { return turn_; }

    // Converts src (as stored) into dst (upright); false when out of
    // memory or the conversion cannot be set up.
    bool Convert(const AVFrame* src, AVFrame* dst, PictureConverter& converter);
    // The converter set up ahead of the first picture, as Convert will use it.
    bool Prepare(PictureConverter& converter, int srcFormat, int srcWidth, int srcHeight,
                 int dstFormat, int dstWidth, int dstHeight);

private:
    // scratch_ with this format and size, reallocated when either differs.
    AVFrame* scratch(int format, int width, int height);

    PictureTurn turn_;
    FrameHandle scratch_;
};

#endif
