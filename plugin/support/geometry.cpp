// geometry.cpp - geometry and colour helpers.
#include "support/geometry.h"

#include <cmath>

// ---- geometry ---------------------------------------------------------------

void GetDims(const Rect& theRect, int32_t& wid, int32_t& hig) {
    // The differences are 32 bits wide because they may not fit in 16: from -20000 to 20000 is
    // 40000. A reversed rectangle gives negative sizes.
    wid = int32_t(theRect.right) - theRect.left;
    hig = int32_t(theRect.bottom) - theRect.top;
}

// Keeps the left, top and right of inNewSize and moves its bottom to match the original's ratio.
// An original of 640 by 480 with a new width of 320 gives a height of 240.
Rect KeepPropsWithFixedHorizontal(const Rect& inOriginal, const Rect& inNewSize) {
    const double deltaX = int32_t(inOriginal.right) - inOriginal.left;
    const double deltaY = int32_t(inOriginal.bottom) - inOriginal.top;
    const double newX = int32_t(inNewSize.right) - inNewSize.left;
    Rect theResult = inNewSize;
    // A width of 0 would make the ratio 0 and the division by it below meaningless, so the new
    // size is returned as it came.
    if (deltaX == 0) return theResult;
    const double prop = deltaX / deltaY;
    const double newY = newX / prop;
    // Adding a half before truncating rounds positive heights to the nearest: an original of 8 by
    // 4 and a new width of 5 give 2.5, stored as 3.
    theResult.bottom = int16_t(theResult.top + int32_t(std::trunc(newY + 0.5)));
    return theResult;
}

Rect KeepPropsWithFixedVertical(const Rect& inOriginal, const Rect& inNewSize) {
    const double deltaX = int32_t(inOriginal.right) - inOriginal.left;
    const double deltaY = int32_t(inOriginal.bottom) - inOriginal.top;
    const double newY = int32_t(inNewSize.bottom) - inNewSize.top;
    Rect theResult = inNewSize;
    // Here the height is the divisor, so this is the side that must not be 0.
    if (deltaY == 0) return theResult;
    const double prop = deltaX / deltaY;
    const double newX = newY * prop;
    theResult.right = int16_t(theResult.left + int32_t(std::trunc(newX + 0.5)));
    return theResult;
}

Rect CalcProportionalRectForFrame(const Rect& inRect, const Rect& inFrame) {
    int32_t iWid, iHig, wid, hig;
    GetDims(inRect, iWid, iHig);
    // Rect lists top, left, bottom, right, hence height before width. Both rectangles are moved to
    // the origin, so the result carries a size but not the frame's position.
    const Rect imageBounds{0, 0, int16_t(iHig), int16_t(iWid)};
    GetDims(inFrame, wid, hig);
    const Rect theNewBounds{0, 0, int16_t(hig), int16_t(wid)};
    // The choice goes by which side is longer, not by comparing the two ratios. A 1600 by 400
    // image in an 800 by 600 frame takes the full width and becomes 800 by 200; a 300 by 600 image
    // takes the full height. A square image takes the height in a wide frame and the width
    // otherwise.
    if (wid > hig)
        return iWid > iHig ? KeepPropsWithFixedHorizontal(imageBounds, theNewBounds)
                           : KeepPropsWithFixedVertical(imageBounds, theNewBounds);
    return iHig > iWid ? KeepPropsWithFixedVertical(imageBounds, theNewBounds)
                       : KeepPropsWithFixedHorizontal(imageBounds, theNewBounds);
}

void CenterRectInRect(Rect& theRect, const Rect& theBounds) {
    int32_t wid, hig;
    GetDims(theBounds, wid, hig);
    const int32_t cx = theBounds.left + wid / 2, cy = theBounds.top + hig / 2;
    GetDims(theRect, wid, hig);
    const int32_t rx = theRect.left + wid / 2, ry = theRect.top + hig / 2;
    // Both edges of an axis move by the same amount, so the size is kept. A rectangle from 0 to 21
    // in bounds from 0 to 100 has centres 10 and 50, so dx is -40 and it ends at 40 to 61.
    const int16_t dx = int16_t(rx - cx), dy = int16_t(ry - cy);
    theRect.left = int16_t(theRect.left - dx);
    theRect.right = int16_t(theRect.right - dx);
    theRect.top = int16_t(theRect.top - dy);
    theRect.bottom = int16_t(theRect.bottom - dy);
}

// ---- colours ----------------------------------------------------------------

RGBColor SetRGBColor(int16_t r, int16_t g, int16_t b) {
    return RGBColor{uint16_t(r), uint16_t(g), uint16_t(b)};
}

// The low 16 bits are read as signed: 0x0001FFFF gives -1.
int16_t CarbonLoWord(int32_t x) { return int16_t(uint32_t(x) & 0xFFFF); }

// Packs the high byte of the components as 0x00RRGGBB and drops the low bytes: red 0xFFFF, green
// 0x8000 and blue 0x1234 give 0xFF8012.
int32_t RGBColor2LongInt(const RGBColor& theColor) {
    return ((theColor.red >> 8) << 16) | ((theColor.green >> 8) << 8) | (theColor.blue >> 8);
}

// The bytes return as high bytes with zero below, so 0xFFFF comes back from a round trip as
// 0xFF00. The top byte of theLong is ignored.
RGBColor LongInt2RGBColor(int32_t theLong) {
    const uint32_t v = uint32_t(theLong);
    return SetRGBColor(int16_t(((v >> 16) & 0xFF) << 8), int16_t(((v >> 8) & 0xFF) << 8),
                       int16_t((v & 0xFF) << 8));
}

pixRec LongInt2PixRec(int32_t theLong) {
    const uint32_t v = uint32_t(theLong);
    return pixRec{0, uint8_t((v >> 16) & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t(v & 0xFF)};
}

// The first field of pixRec is left out, so the top byte of the result is 0.
int32_t PixRec2LongInt(const pixRec& thePixRec) {
    return (int32_t(thePixRec.red) << 16) | (int32_t(thePixRec.green) << 8) | thePixRec.blue;
}
