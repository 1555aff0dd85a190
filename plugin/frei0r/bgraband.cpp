// bgraband.cpp - one band of a BGRA frame.
//
// The effect core's row loops take pixels as alpha, red, green, blue. A
// BGRA row seen from its fourth byte on is, word by word, one pixel's alpha
// and then the next pixel's blue, green and red: the same shape. So the
// core's fastest loop runs on the rectangle's pixels where they are, with
// the tables of blue and red swapped, and only the rectangle's first pixel
// (whose blue, green and red come before the first such word) is done here.
#include "bgraband.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effect/blendlaw.h"
#include "effect/fadeblend.h"

namespace {

// A large frame's copy goes past the caches (as the effect core copies
// one): the host reads the frame next, long after, on another thread, so
// bringing each line of it into this core's cache first only costs memory
// bandwidth the threads share.
constexpr size_t kStreamFrameBytes = size_t(4) << 20;

void copyBytes(const uint8_t* from, uint8_t* to, size_t bytes, bool stream) {
    if (from == to || bytes == 0) return;
#if defined(__SSE2__)
    if (stream && bytes >= 256) {
        const size_t head = (16 - (reinterpret_cast<uintptr_t>(to) & 15)) & 15;
        std::memcpy(to, from, head);
        size_t i = head;
        for (; i + 64 <= bytes; i += 64)
            for (size_t part = 0; part < 64; part += 16)
                _mm_stream_si128(
                    reinterpret_cast<__m128i*>(to + i + part),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + part)));
        std::memcpy(to + i, from + i, bytes - i);
        return;
    }
#endif
    (void)stream;
    std::memcpy(to, from, bytes);
}

// One pixel by the tables, alpha kept.
void recolourPixel(const uint8_t* from, uint8_t* to, const CMYTables& t) {
    const uint8_t alpha = from[3];
    to[0] = t.bytes[0][from[0]];
    to[1] = t.bytes[1][from[1]];
    to[2] = t.bytes[2][from[2]];
    to[3] = alpha;
}

// Pixels [left, right) of rows of rowBytes, right > left: the first by hand,
// the rest by the core's loop on the words that start at each pixel's alpha.
void recolourRows(const uint8_t* in, uint8_t* out, int32_t rowBytes, int rows, int left, int right,
                  const CMYTables& t) {
    for (int row = 0; row < rows; ++row)
        recolourPixel(in + size_t(row) * rowBytes + size_t(left) * 4,
                      out + size_t(row) * rowBytes + size_t(left) * 4, t);
    if (right - left < 2) return;
    const Rect shifted{0, int16_t(left), int16_t(rows), int16_t(right - 1)};
    PixelCMYRows(in + 3, rowBytes, out + 3, rowBytes, rows, right - 1, shifted, t, false,
                 kPixelOrderARGB);
}

// The streamed bytes are in memory before the host reads the frame.
void fence(bool stream) {
#if defined(__SSE2__)
    if (stream) _mm_sfence();
#endif
    (void)stream;
}

}  // namespace

void BuildBGRATables(int16_t cyan, int16_t magenta, int16_t yellow, CMYTables& outTables) {
    // The loop's "red" is a BGRA pixel's blue, its "blue" the red.
    BuildCMYTables(yellow, magenta, cyan, outTables);
}

void RenderBGRABand(const BGRAFrames& theFrames, int bandTop, int bandBottom, const Rect& active,
                    const CMYTables& tables, int16_t opacity, std::vector<uint8_t>& scratch) {
    const int w = theFrames.width;
    const size_t rowBytes = size_t(w) * 4;
    const bool stream = rowBytes * size_t(theFrames.height) >= kStreamFrameBytes;
    const uint8_t* const in = theFrames.in;
    uint8_t* const out = theFrames.out;
    const int left = std::clamp<int>(active.left, 0, w);
    const int right = std::clamp<int>(active.right, left, w);
    const int top = std::clamp<int>(active.top, bandTop, bandBottom);
    const int bottom = std::clamp<int>(active.bottom, top, bandBottom);
    // Weight 255 is the unprocessed frame itself.
    if (left == right || top == bottom || opacity == 255) {
        copyBytes(in + bandTop * rowBytes, out + bandTop * rowBytes,
                  size_t(bandBottom - bandTop) * rowBytes, stream);
        fence(stream);
        return;
    }

    // Everything outside the rectangle is one run of bytes from its end in
    // one row to its start in the next; the last byte of the rectangle's
    // rows (the last pixel's alpha) is copied with the run after it.
    const size_t start = size_t(left) * 4, end = size_t(right) * 4 - 1;
    copyBytes(in + bandTop * rowBytes, out + bandTop * rowBytes,
              size_t(top - bandTop) * rowBytes + start, stream);
    for (int row = top; row < bottom; ++row) {
        const size_t from = row * rowBytes + end;
        const size_t to = row + 1 < bottom ? (row + 1) * rowBytes + start : bandBottom * rowBytes;
        copyBytes(in + from, out + from, to - from, stream);
    }
    fence(stream);

    const int32_t pitch = int32_t(rowBytes);
    const uint8_t* first = in + top * rowBytes;
    uint8_t* firstOut = out + top * rowBytes;
    const bool blend = opacity != cNoBlend && opacity != 0;
    if (!blend) {
        recolourRows(first, firstOut, pitch, bottom - top, left, right, tables);
        return;
    }
    // A fade blends each row back while it is still in the cache; a frame
    // done in place keeps the row's unprocessed pixels first.
    const size_t spanBytes = size_t(right - left) * 4;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* span = in + row * rowBytes + start;
        uint8_t* spanOut = out + row * rowBytes + start;
        if (span == spanOut) {
            scratch.assign(span, span + spanBytes);
            span = scratch.data();
        }
        recolourRows(in + row * rowBytes, out + row * rowBytes, pitch, 1, left, right, tables);
        BlendBytes(span, spanOut, spanBytes, opacity);
    }
}
