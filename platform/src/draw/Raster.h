// Raster.h - the drawing layer's pixel primitives: where drawing may land
// in the current port, and filling spans of pixels in a transfer mode.
// Shared by the pen, shape and text modules.
#ifndef PLATFORM_DRAW_RASTER_H
#define PLATFORM_DRAW_RASTER_H

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../base/PortImpl.h"

namespace platform::draw {

// What a transfer mode does to a pixel under the pen.
enum class Op {
    Fore,
    Back,
    Invert
};

// The solid pen paints every pixel of a shape, so the "or" modes paint the
// foreground colour just as the copy modes do (that is what keeps a white
// ring white over a black one); "bic" paints the background colour and
// "xor" inverts.
inline Op OpForMode(int16_t mode) {
    switch (mode) {
        case srcXor:
        case patXor: return Op::Invert;
        case srcBic:
        case patBic: return Op::Back;
        default: return Op::Fore;
    }
}

// Bytes alpha, red, green, blue: the high byte of each channel, opaque.
inline uint32_t PackPixel(const RGBColor& c) {
    const uint8_t bytes[4] = {255, uint8_t(c.red >> 8), uint8_t(c.green >> 8),
                              uint8_t(c.blue >> 8)};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

inline Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// The current port and where its drawing may land (clip and bounds).
struct Target {
    OpaqueGrafPort* port = nullptr;
    Rect area{};  // clip rectangle intersected with the pixel map's bounds
};

// False when there is no current port or nothing of it is drawable.
inline bool CurrentTarget(Target& t) {
    t.port = CurrentPort();
    if (!t.port || !t.port->pixMap.baseAddr) return false;
    t.area = Intersect(t.port->clipRect, t.port->pixMap.bounds);
    return t.area.right > t.area.left && t.area.bottom > t.area.top;
}

// Pixels [h0, h1) of row v, already known to lie inside the target's area.
void FillSpan(const Target& t, int v, int h0, int h1, Op op);

// A rectangle, clipped to the target's area.
void FillRect(const Target& t, int left, int top, int right, int bottom, Op op);

// The foreground colour blended into pixel (h, v) by a coverage of 0..255
// (anti-aliased text); (h, v) must lie inside the target's area.
void BlendPixel(const Target& t, int h, int v, const RGBColor& color, unsigned coverage);

}  // namespace platform::draw

#endif
