// yuv420_from_argb.h - the encoder's 4:2:0 pictures made from the plug-in's
// ARGB images the way libswscale makes them with FFmpeg's tools' settings
// (bicubic, BT.601 limited range, its x86 vector rounding), byte for byte,
// in a quarter of its time.
//
// libswscale reads each pair of pixels for the colour in plain C and shares a
// frame out over slice threads that redo each other's edges; a 1080p frame
// costs it 5 to 7 ms of processor time on one core and 7 ms over eight.
// Here one pass over each row makes its luma and its half-width colour, and
// one pass over each colour row applies every tap of the vertical filter,
// in registers: 1.2-1.3 ms a 1080p frame on one core (bench_yuv420).
//
// The arithmetic follows libswscale's on x86 (its filter set-up, its rounding
// to 15 bits, the vertical scaler's 16-bit products and its C code for the
// last colour row). PictureConverter checks it against libswscale on each
// new size before using it, and keeps libswscale where they differ.
#ifndef HYHOST_YUV420_FROM_ARGB_H
#define HYHOST_YUV420_FROM_ARGB_H

#include <cstddef>
#include <cstdint>
#include <vector>

class Yuv420FromARGB {
public:
    // Sets up the filters for pictures of width x height, both even and at
    // least 2; false for other sizes.
    bool Prepare(int width, int height);

    // Converts rows [top, bottom) of the colour planes (half the luma rows,
    // so the luma rows 2 x top to 2 x bottom) from argb (bytes alpha, red,
    // green, blue) into the three planes. Bands of rows may be converted at
    // once on different threads.
    void Convert(const uint8_t* argb, ptrdiff_t argbStride, uint8_t* const planes[3],
                 const int strides[3], int top, int bottom) const;
    void Convert(const uint8_t* argb, ptrdiff_t argbStride, uint8_t* const planes[3],
                 const int strides[3]) const {
        Convert(argb, argbStride, planes, strides, 0, height_ / 2);
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    int taps_ = 0;                  // the vertical colour filter's length
    std::vector<int> first_;        // per colour row: its first source row
    std::vector<int16_t> weights_;  // per colour row: taps_ weights summing to 4096
};

// The row steps on each vector unit, for the tests that hold the vector
// code to the portable code's bytes.
namespace yuv420_detail {
// One source row's luma (unless luma is null) from pixel from on, and its
// colour at half width in 15 bits.
void rowPassPortable(const uint32_t* argb, int width, int from, uint8_t* luma, int16_t* u,
                     int16_t* v);
// One colour row from taps source rows of width values.
void verticalPortable(const int16_t* const* rows, const int16_t* weights, int taps, int width,
                      uint8_t* out);
#if defined(__x86_64__)
void rowPassAVX2(const uint32_t* argb, int width, uint8_t* luma, int16_t* u, int16_t* v);
void verticalAVX2(const int16_t* const* rows, const int16_t* weights, int taps, int width,
                  uint8_t* out);
#endif
}  // namespace yuv420_detail

#endif
