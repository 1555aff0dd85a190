// commonprocs.h - the support library: short strings, the failure
// convention and its alerts, geometry and colour helpers.
#ifndef ZOR_COMMONPROCS_H
#define ZOR_COMMONPROCS_H

#include "platform/CoreFoundation.h"
#include "platform/Types.h"

// ---- short strings --------------------------------------------------------
// All of them cut at 255 characters.
void PStrFromC(Str255 outStr, const char* cText);
void PStrCopy(Str255 outStr, ConstStr255Param inStr);
void PStrAppend(Str255 ioStr, ConstStr255Param tail);
void PStrAppendC(Str255 ioStr, const char* tail);
// Pascal strings from literals: PStr("text") gives a Str255 by value.
struct PStrBuf {
    Str255 s;
    operator const unsigned char*() const { return s; }
};
PStrBuf PStr(const char* cText);

// ---- diagnostics and alerts ----------------------------------------------
CFStringRef MakeCFString(ConstStr255Param theString);
int16_t StandardWarning(ConstStr255Param headline, ConstStr255Param description,
                        ConstStr255Param okText, ConstStr255Param cancelText);
void StandardStop(ConstStr255Param headline, ConstStr255Param description);
[[noreturn]] void Terminate(ConstStr255Param headline, ConstStr255Param description);
// A nil thePtr ends the process with "Assertion Failure".
void Assert(const void* thePtr, ConstStr255Param failLocation);
void Assert(const void* thePtr, const char* failLocation);
void Notify(ConstStr255Param theMessage);

// ---- geometry and colour helpers ------------------------------------------
struct pixRec {
    uint8_t alpha;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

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
