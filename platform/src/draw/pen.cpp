// pen.cpp - the current port's colours, pen, clip and lines.
#include <cstdlib>

#include "Raster.h"

using platform::CurrentPort;
using namespace platform::draw;

extern "C" {

void RGBForeColor(const RGBColor* color) {
    if (OpaqueGrafPort* port = CurrentPort(); port && color) port->foreColor = *color;
}

void RGBBackColor(const RGBColor* color) {
    if (OpaqueGrafPort* port = CurrentPort(); port && color) port->backColor = *color;
}

void GetForeColor(RGBColor* color) {
    if (!color) return;
    OpaqueGrafPort* port = CurrentPort();
    *color = port ? port->foreColor : RGBColor{0, 0, 0};
}

void GetBackColor(RGBColor* color) {
    if (!color) return;
    OpaqueGrafPort* port = CurrentPort();
    *color = port ? port->backColor : RGBColor{65535, 65535, 65535};
}

// Size 1 x 1, copy mode; the colours stay as they are.
void PenNormal(void) {
    if (OpaqueGrafPort* port = CurrentPort()) {
        port->penMode = patCopy;
        port->penSize = Point{1, 1};
    }
}

void PenMode(int16_t mode) {
    if (OpaqueGrafPort* port = CurrentPort()) port->penMode = mode;
}

void PenSize(int16_t width, int16_t height) {
    if (OpaqueGrafPort* port = CurrentPort())
        port->penSize =
            Point{int16_t(std::max<int16_t>(height, 0)), int16_t(std::max<int16_t>(width, 0))};
}

// The clip is kept as given; drawing intersects it with the bounds.
void ClipRect(const Rect* r) {
    if (OpaqueGrafPort* port = CurrentPort(); port && r) port->clipRect = *r;
}

void GetClip(Rect* r) {
    if (!r) return;
    OpaqueGrafPort* port = CurrentPort();
    *r = port ? port->clipRect : Rect{};
}

void MoveTo(int16_t h, int16_t v) {
    if (OpaqueGrafPort* port = CurrentPort()) port->penLoc = Point{v, h};
}

// The pen, a rectangle hanging below and right of each point, is dragged
// along the line from the pen location to (h, v), both ends included.
void LineTo(int16_t h, int16_t v) {
    OpaqueGrafPort* port = CurrentPort();
    if (!port) return;
    const Point from = port->penLoc;
    port->penLoc = Point{v, h};
    Target t;
    if (!CurrentTarget(t)) return;
    const int pw = port->penSize.h, ph = port->penSize.v;
    if (pw <= 0 || ph <= 0) return;
    const Op op = OpForMode(port->penMode);

    int x = from.h, y = from.v;
    const int dx = std::abs(h - x), dy = -std::abs(v - y);
    const int sx = x < h ? 1 : -1, sy = y < v ? 1 : -1;
    if (dx == 0 || dy == 0) {  // straight lines: one rectangle, painted once
        FillRect(t, std::min(x, int(h)), std::min(y, int(v)), std::max(x, int(h)) + pw,
                 std::max(y, int(v)) + ph, op);
        return;
    }
    int err = dx + dy;
    for (;;) {
        FillRect(t, x, y, x + pw, y + ph, op);
        if (x == h && y == v) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // extern "C"
