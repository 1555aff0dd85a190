// shapes.cpp - rectangles and ovals in the current port.
//
// An oval is the set of pixels whose centres lie inside the ellipse
// inscribed in its rectangle; its frame is that set minus the oval of the
// rectangle inset by the pen size. Nested frames one pixel apart therefore
// tile without gaps or overlaps: the handles' black-white-black rings.
#include <cmath>

#include "Raster.h"

using namespace platform::draw;

namespace {

bool emptyRect(const Rect* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

void fillClipped(const Rect* r, Op op) {
    Target t;
    if (emptyRect(r) || !CurrentTarget(t)) return;
    FillRect(t, r->left, r->top, r->right, r->bottom, op);
}

// Pixels [h0, h1) of row v whose centres lie inside the ellipse inscribed in r.
bool ovalSpan(const Rect& r, int v, int& h0, int& h1) {
    if (r.right <= r.left || r.bottom <= r.top || v < r.top || v >= r.bottom) return false;
    const double a = (r.right - r.left) / 2.0, b = (r.bottom - r.top) / 2.0;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double dy = (v + 0.5 - cy) / b;
    const double q = 1.0 - dy * dy;
    if (q < 0) return false;
    const double half = a * std::sqrt(q);
    h0 = int(std::ceil(cx - half - 0.5));
    h1 = int(std::floor(cx + half - 0.5)) + 1;
    return h1 > h0;
}

void spanClipped(const Target& t, int v, int h0, int h1, Op op) {
    if (v < t.area.top || v >= t.area.bottom) return;
    h0 = std::max(h0, int(t.area.left));
    h1 = std::min(h1, int(t.area.right));
    FillSpan(t, v, h0, h1, op);
}

void paintOval(const Rect* r, Op op) {
    Target t;
    if (emptyRect(r) || !CurrentTarget(t)) return;
    for (int v = std::max(r->top, t.area.top); v < std::min(r->bottom, t.area.bottom); ++v) {
        int h0, h1;
        if (ovalSpan(*r, v, h0, h1)) spanClipped(t, v, h0, h1, op);
    }
}

}  // namespace

extern "C" {

// The frame lies inside the rectangle, pen-size thick.
void FrameRect(const Rect* r) {
    Target t;
    if (emptyRect(r) || !CurrentTarget(t)) return;
    const int pw = t.port->penSize.h, ph = t.port->penSize.v;
    if (pw <= 0 || ph <= 0) return;
    const Op op = OpForMode(t.port->penMode);
    if (r->right - r->left <= 2 * pw || r->bottom - r->top <= 2 * ph) {
        FillRect(t, r->left, r->top, r->right, r->bottom, op);
        return;
    }
    FillRect(t, r->left, r->top, r->right, r->top + ph, op);
    FillRect(t, r->left, r->bottom - ph, r->right, r->bottom, op);
    FillRect(t, r->left, r->top + ph, r->left + pw, r->bottom - ph, op);
    FillRect(t, r->right - pw, r->top + ph, r->right, r->bottom - ph, op);
}

void PaintRect(const Rect* r) {
    OpaqueGrafPort* port = platform::CurrentPort();
    if (port) fillClipped(r, OpForMode(port->penMode));
}

void EraseRect(const Rect* r) { fillClipped(r, Op::Back); }
void InvertRect(const Rect* r) { fillClipped(r, Op::Invert); }

void PaintOval(const Rect* r) {
    OpaqueGrafPort* port = platform::CurrentPort();
    if (port) paintOval(r, OpForMode(port->penMode));
}

void FrameOval(const Rect* r) {
    Target t;
    if (emptyRect(r) || !CurrentTarget(t)) return;
    const int pw = t.port->penSize.h, ph = t.port->penSize.v;
    if (pw <= 0 || ph <= 0) return;
    const Op op = OpForMode(t.port->penMode);
    const Rect inner{int16_t(r->top + ph), int16_t(r->left + pw), int16_t(r->bottom - ph),
                     int16_t(r->right - pw)};
    for (int v = std::max(r->top, t.area.top); v < std::min(r->bottom, t.area.bottom); ++v) {
        int h0, h1;
        if (!ovalSpan(*r, v, h0, h1)) continue;
        int i0, i1;
        if (!ovalSpan(inner, v, i0, i1)) {
            spanClipped(t, v, h0, h1, op);
            continue;
        }
        spanClipped(t, v, h0, std::max(h0, i0), op);
        spanClipped(t, v, std::min(h1, i1), h1, op);
    }
}

}  // extern "C"
