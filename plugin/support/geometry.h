// geometry.h - geometry and colour helpers: rectangle sizes and
// proportions, colours and their packed forms.
#ifndef ZOR_SUPPORT_GEOMETRY_H
#define ZOR_SUPPORT_GEOMETRY_H

#include "platform/Types.h"

// Declares rectangle and colour conversions over plain values, with results returned by value
// except where a non-const reference takes them. Four byte-wide channels in alpha, red, green,
// blue order make pixRec four bytes with no padding.
struct pixRec {
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Rect edges are 16-bit, so a side can span 65535; the 32-bit outputs hold that.
void GetDims(const Rect& theRect, int32_t& wid, int32_t& hig);
Rect KeepPropsWithFixedHorizontal(const Rect& inOriginal, const Rect& inNewSize);
Rect KeepPropsWithFixedVertical(const Rect& inOriginal, const Rect& inNewSize);
Rect CalcProportionalRectForFrame(const Rect& inRect, const Rect& inFrame);
void CenterRectInRect(Rect& theRect, const Rect& theBounds);
RGBColor SetRGBColor(int16_t r, int16_t g, int16_t b);
int16_t CarbonLoWord(int32_t x);
int32_t RGBColor2LongInt(const RGBColor& theColor);
RGBColor LongInt2RGBColor(int32_t theLong);
pixRec LongInt2PixRec(int32_t theLong);
int32_t PixRec2LongInt(const pixRec& thePixRec);

#endif
