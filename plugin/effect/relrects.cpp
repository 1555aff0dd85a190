// relrects.cpp - fractional rectangles.
#include "relrects.h"

#include <cmath>

void InitRelRect(relRect& theRel) { theRel = relRect{0.0, 1.0, 0.0, 1.0}; }

Rect Rel2Rect(const relRect& theRel, const Rect& theFrame) {
    const int16_t wid = int16_t(theFrame.right - theFrame.left);
    const int16_t hig = int16_t(theFrame.bottom - theFrame.top);
    // Each sum keeps its low 16 bits. Stored fractions come from a file, so a
    // wild one is held to the 32-bit range before it is cut to 16 bits.
    auto edge = [](int16_t origin, int16_t size, double fraction) {
        double offset = std::trunc(size * fraction);
        if (!(offset == offset)) offset = 0;  // NaN
        offset = offset < -2147483648.0  ? -2147483648.0
                 : offset > 2147483647.0 ? 2147483647.0
                                         : offset;
        return int16_t(uint32_t(origin) + uint32_t(int32_t(offset)));
    };
    Rect r;
    r.left = edge(theFrame.left, wid, theRel.left);
    r.right = edge(theFrame.left, wid, theRel.right);
    r.top = edge(theFrame.top, hig, theRel.top);
    r.bottom = edge(theFrame.top, hig, theRel.bottom);
    return r;
}

relRect Rect2Rel(const Rect& theRect, const Rect& theFrame) {
    const int16_t dh = theFrame.left, dv = theFrame.top;
    const double left = int16_t(theRect.left - dh), right = int16_t(theRect.right - dh);
    const double top = int16_t(theRect.top - dv), bottom = int16_t(theRect.bottom - dv);
    const double wid = int16_t(theFrame.right - dh), hig = int16_t(theFrame.bottom - dv);
    return relRect{left / wid, right / wid, top / hig, bottom / hig};
}
