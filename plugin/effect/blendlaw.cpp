// blendlaw.cpp - the fade's blend law on bytes in memory.
//
// A row loop the compiler's vectors run, sixteen bytes at a time, with the
// division by 255 done by shifts; it gives the bytes of the law exactly.
#include "blendlaw.h"

#include <algorithm>
#include <cstring>

namespace {

// Vectors of the compiler's (SSE2 or NEON, or plain words where there are
// none), loaded and stored with memcpy so that nothing needs aligning.
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));

// (s x o + d x (255 - o)) / 255 rounded is (x + 127) / 255 with x at most
// 255 x 255, and for y = x + 127 below 65535, y / 255 rounded down is
// (y + 1 + (y >> 8)) >> 8: all of it fits 16 bits, so the vector loop
// below works on sixteen 16-bit lanes.
uint8_t blendByte(uint32_t s, uint32_t d, uint32_t o, uint32_t rest) {
    const uint32_t y = s * o + d * rest + 127;
    return uint8_t((y + 1 + (y >> 8)) >> 8);
}

void blendRow(const uint8_t* src, uint8_t* dst, size_t bytes, int opacity) {
    size_t i = 0;
    const U16x16 o = U16x16{} + uint16_t(opacity), rest = U16x16{} + uint16_t(255 - opacity);
    for (; i + 16 <= bytes; i += 16) {
        U8x16 s, d;
        std::memcpy(&s, src + i, 16);
        std::memcpy(&d, dst + i, 16);
        const U16x16 y = __builtin_convertvector(s, U16x16) * o +
                         __builtin_convertvector(d, U16x16) * rest + 127;
        d = __builtin_convertvector((y + 1 + (y >> 8)) >> 8, U8x16);
        std::memcpy(dst + i, &d, 16);
    }
    for (; i < bytes; ++i)
        dst[i] = blendByte(src[i], dst[i], uint32_t(opacity), uint32_t(255 - opacity));
}

// A row's blend, with the two ends of the law as a copy and as nothing.
void blendSpan(const uint8_t* src, uint8_t* dst, size_t bytes, int opacity) {
    if (opacity == 0) return;
    if (opacity == 255)
        std::memmove(dst, src, bytes);
    else
        blendRow(src, dst, bytes, opacity);
}

}  // namespace

void BlendBytes(const uint8_t* src, uint8_t* dst, size_t bytes, int opacity) {
    blendSpan(src, dst, bytes, std::clamp(opacity, 0, 255));
}
