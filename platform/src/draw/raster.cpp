// raster.cpp - filling spans of pixels in a transfer mode.
#include "Raster.h"

namespace platform::draw {

// Covers [h0, h1) of row v. Nothing is clipped here, so callers must pass a span already inside
// t.area.
void FillSpan(const Target& t, int v, int h0, int h1, Op op) {
    if (h1 <= h0) return;
    t.port->drawn.Add(h0, v, h1, v + 1);
    uint8_t* p = PixelAddress(t.port->pixMap, h0, v);
    const size_t count = size_t(h1 - h0);
    if (op == Op::Invert) {
        for (size_t i = 0; i < count; ++i, p += 4) {
            // The first byte is set to full, not inverted, so inverting twice restores the three
            // colour bytes.
            p[0] = 255;
            p[1] = uint8_t(~p[1]);
            p[2] = uint8_t(~p[2]);
            p[3] = uint8_t(~p[3]);
        }
        return;
    }
    const uint32_t word = PackPixel(op == Op::Fore ? t.port->foreColor : t.port->backColor);
    for (size_t i = 0; i < count; ++i, p += 4) std::memcpy(p, &word, 4);
}

void FillRect(const Target& t, int left, int top, int right, int bottom, Op op) {
    left = std::max(left, int(t.area.left));
    top = std::max(top, int(t.area.top));
    right = std::min(right, int(t.area.right));
    bottom = std::min(bottom, int(t.area.bottom));
    // An area clipped to nothing leaves either no rows or spans that FillSpan turns away.
    for (int v = top; v < bottom; ++v) FillSpan(t, v, left, right, op);
}

// Like FillSpan, this writes without a bounds check.
void BlendPixel(const Target& t, int h, int v, const RGBColor& color, unsigned coverage) {
    if (coverage == 0) return;
    t.port->drawn.Add(h, v, h + 1, v + 1);
    uint8_t* p = PixelAddress(t.port->pixMap, h, v);
    const unsigned src[3] = {unsigned(color.red >> 8), unsigned(color.green >> 8),
                             unsigned(color.blue >> 8)};
    if (coverage >= 255) {
        p[0] = 255;
        for (int i = 0; i < 3; ++i) p[i + 1] = uint8_t(src[i]);
        return;
    }
    const unsigned keep = 255 - coverage;
    // Adding 127 rounds the division to nearest. With coverage 128 a first byte of 255 stays 255:
    // 128 + (255 * 127 + 127) / 255 = 128 + 127.
    p[0] = uint8_t(coverage + (p[0] * keep + 127) / 255);
    for (int i = 0; i < 3; ++i)
        p[i + 1] = uint8_t((src[i] * coverage + p[i + 1] * keep + 127) / 255);
}

}  // namespace platform::draw
