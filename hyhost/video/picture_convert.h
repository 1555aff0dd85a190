// picture_convert.h - picture conversion and scaling between FFmpeg's frames
// and the plug-in's 32-bit images, through libswscale with its slice
// threads (a full-HD conversion on one core would hold the render up), or
// for the encoder's 4:2:0 pictures through Yuv420FromARGB, which makes
// libswscale's bytes in a quarter of its time.
#ifndef HYHOST_PICTURE_CONVERT_H
#define HYHOST_PICTURE_CONVERT_H

#include <vector>

#include "av_handles.h"
#include "platform/QuickDraw.h"
#include "row_bands.h"
#include "yuv420_from_argb.h"

class PictureConverter {
public:
    // Who gets the pictures. The encoder's are filtered as FFmpeg's own
    // tools filter them (bicubic), so that a render's encoded frames are
    // byte for byte those of the ffmpeg command line doing the same work;
    // the plug-in's keep the filter they have always had.
    enum class For {
        Plugin,
        Encoder
    };

    explicit PictureConverter(For purpose = For::Plugin)
        : purpose_(purpose),
          bands_(purpose == For::Plugin ? "hyhost-inbands" : "hyhost-outbands") {}
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // Converts (and scales) src into dst, whose size and format are set;
    // false when the conversion cannot be set up.
    bool Convert(const AVFrame* src, AVFrame* dst);
    // Sets up what converting pictures of that format and size into that
    // format and size takes, ahead of the first one (which Convert does
    // otherwise): libswscale's contexts and the checks on a picture of
    // noise, some 20 ms at 1080p. False when it cannot be set up.
    bool Prepare(int srcFormat, int srcWidth, int srcHeight, int dstFormat, int dstWidth,
                 int dstHeight);

    // Whether the last conversion's size goes through Yuv420FromARGB rather
    // than libswscale (the encoder's ARGB pictures to 4:2:0 at their own
    // size, where the two agreed on a test picture).
    bool UsesOwnYuv420() const { return ownYuv420_; }

private:
    static constexpr int kBandRows = 16;
    bool convertInBands(const AVFrame* src, AVFrame* dst);
    bool convertUnit(SwsContext* context, int top, int bottom, const AVFrame* src, AVFrame* dst);
    bool convertUnits(const AVFrame* src, AVFrame* dst);
    void setUpUnits(int format, int width, int height);
    bool ownYuv420Agrees(int width, int height);

    For purpose_;
    RowBands bands_;          // a large picture's rows on a few threads
    bool turnRound_ = false;  // made as BGRA and turned round
    bool banded_ = false;
    // A picture at its own size in a few units of rows, each on a context of
    // its own so that they can be converted at once, where that gives the
    // whole picture's bytes.
    std::vector<SwsHandle> unitContexts_;
    std::vector<int> unitTops_;  // one more than the contexts: the last is the height
    bool ownYuv420_ = false;
    Yuv420FromARGB yuv420_;
    SwsHandle context_;
    int key_[6] = {};
};

// An AVFrame over an image's pixels (format ARGB: bytes alpha, red, green,
// blue), sharing them; the image must outlive the frame. Null when out of memory.
FrameHandle WrapImage(GWorldPtr image);

#endif
