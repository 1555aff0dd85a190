// rects.cpp - rectangle and point helpers.
#include <algorithm>

#include "platform/QuickDraw.h"

extern "C" {

// Builds, moves, compares and intersects rectangles with 16-bit edges, working directly on the
// caller's structures without null checks. Left and top belong to a rectangle while right and
// bottom lie just outside, which the point, empty and intersection tests all rely on.
void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

void OffsetRect(Rect* r, int16_t dh, int16_t dv) {
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right + dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom + dv);
}

// Each edge moves, so the width shrinks by 2 * dh; negative values grow the rectangle.
void InsetRect(Rect* r, int16_t dh, int16_t dv) {
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right - dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom - dv);
}

void Pt2Rect(Point pt1, Point pt2, Rect* dstRect) {
    dstRect->left = std::min(pt1.h, pt2.h);
    dstRect->right = std::max(pt1.h, pt2.h);
    dstRect->top = std::min(pt1.v, pt2.v);
    dstRect->bottom = std::max(pt1.v, pt2.v);
}

Boolean PtInRect(Point pt, const Rect* r) {
    return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

Boolean EmptyRect(const Rect* r) { return r->right <= r->left || r->bottom <= r->top; }

Boolean SectRect(const Rect* a, const Rect* b, Rect* d) {
    // Built in a local so that d may be a or b. Spans 0 to 10 and 10 to 20 give left 10 and right
    // 10, which is empty and becomes all zeros.
    Rect r{std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
           std::min(a->right, b->right)};
    if (EmptyRect(&r)) r = Rect{0, 0, 0, 0};
    *d = r;
    return !EmptyRect(&r);
}

Boolean EqualRect(const Rect* a, const Rect* b) {
    return a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

void SetPt(Point* pt, int16_t h, int16_t v) {
    pt->h = h;
    pt->v = v;
}

}  // extern "C"
