// commonprocs.cpp - short strings, the failure convention and its alerts,
// geometry and colour helpers.
//
// Sections: short strings; diagnostics and alerts; geometry; colours.
#include "commonprocs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Alerts.h"
#include "platform/Process.h"

// ---- short strings --------------------------------------------------------

void PStrFromC(Str255 outStr, const char* cText) {
    // A nil cText counts as empty. The limit is in bytes, since one length byte can count no
    // further: 300 bytes of text give a length of 255.
    const size_t n = cText ? std::min<size_t>(std::strlen(cText), 255) : 0;
    outStr[0] = static_cast<unsigned char>(n);
    // The test also keeps a nil cText away from memcpy, which may not be given one even for zero
    // bytes.
    if (n) std::memcpy(outStr + 1, cText, n);
}

void PStrCopy(Str255 outStr, ConstStr255Param inStr) {
    // Copies the length byte and the characters in use; the rest of outStr keeps its old contents.
    // memmove allows the two strings to overlap.
    std::memmove(outStr, inStr, size_t(inStr[0]) + 1);
}

void PStrAppend(Str255 ioStr, ConstStr255Param tail) {
    // With 250 characters present and a tail of 10, room is 5, so 5 are added and the length
    // becomes 255. A full string stays as it is.
    const size_t room = 255 - ioStr[0];
    const size_t n = std::min<size_t>(room, tail[0]);
    // The length byte is changed last, because it still gives the place to write to; this order
    // also lets a string be appended to itself.
    std::memmove(ioStr + 1 + ioStr[0], tail + 1, n);
    ioStr[0] = static_cast<unsigned char>(ioStr[0] + n);
}

void PStrAppendC(Str255 ioStr, const char* tail) { PStrAppend(ioStr, PStr(tail)); }

// The buffer is wrapped in a struct because an array cannot be returned by value. A temporary
// PStrBuf lasts until the end of the full expression, long enough for a call's argument, but the
// pointer it converts to must not be kept.
PStrBuf PStr(const char* cText) {
    PStrBuf b;
    PStrFromC(b.s, cText);
    return b;
}

// ---- diagnostics and alerts ----------------------------------------------

CFStringRef MakeCFString(ConstStr255Param theString) {
    // The caller owns the result and must release it. Bytes above 127 are read as Mac Roman.
    return CFStringCreateWithPascalString(kCFAllocatorDefault, theString,
                                          kCFStringEncodingMacRoman);
}

int16_t StandardWarning(ConstStr255Param headline, ConstStr255Param description,
                        ConstStr255Param okText, ConstStr255Param cancelText) {
    Str255 head, desc, ok, cancel;
    PStrCopy(head, headline);
    PStrCopy(desc, description);
    PStrCopy(ok, okText);
    PStrCopy(cancel, cancelText);

    AlertStdCFStringAlertParamRec param{};
    param.version = kStdCFStringAlertVersionOne;
    param.movable = true;
    param.helpButton = false;
    param.defaultText = MakeCFString(ok);
    // Without a cancel text the alert has no cancel button; Notify relies on this by passing an
    // empty string.
    param.cancelText = cancel[0] > 0 ? MakeCFString(cancel) : nullptr;
    param.otherText = nullptr;
    param.defaultButton = kAlertStdAlertOKButton;
    param.cancelButton = kAlertStdAlertCancelButton;
    param.position = 0;
    param.flags = 0;

    CFStringRef message = MakeCFString(head);
    CFStringRef informative = MakeCFString(desc);
    DialogRef alert = nullptr;
    // If the alert cannot be created, the caller gets the OK answer.
    DialogItemIndex hit = kAlertStdAlertOKButton;
    // RunStandardAlert also disposes of the dialog, so there is nothing to dispose of here.
    if (CreateStandardAlert(kAlertCautionAlert, message, informative, &param, &alert) == noErr)
        RunStandardAlert(alert, nullptr, &hit);
    CFRelease(message);
    CFRelease(informative);
    CFRelease(param.defaultText);
    if (param.cancelText) CFRelease(param.cancelText);
    return hit;
}

namespace {

// Shared by StandardStop, which returns to its caller afterwards, and Terminate, which does not.
// The nil parameter block asks for the default buttons, and the button pressed is ignored. If no
// alert can be created this simply returns, so Terminate still ends the process.
void runStopAlert(ConstStr255Param headline, ConstStr255Param description) {
    CFStringRef message = MakeCFString(headline);
    CFStringRef informative = MakeCFString(description);
    DialogRef alert = nullptr;
    DialogItemIndex hit = 0;
    if (CreateStandardAlert(kAlertStopAlert, message, informative, nullptr, &alert) == noErr)
        RunStandardAlert(alert, nullptr, &hit);
    if (message) CFRelease(message);
    if (informative) CFRelease(informative);
}

}  // namespace

void StandardStop(ConstStr255Param headline, ConstStr255Param description) {
    runStopAlert(headline, description);
}

void Terminate(ConstStr255Param headline, ConstStr255Param description) {
    runStopAlert(headline, description);
    // The header declares Terminate noreturn, and callers use their pointers afterwards without
    // another test, so this call must stay the last step on every path.
    ExitToShell();
}

void Assert(const void* thePtr, ConstStr255Param failLocation) {
    if (thePtr) return;
    Str255 description;
    // The prefix takes 21 characters, leaving 234 for failLocation before it is cut.
    PStrFromC(description, "Assertion failed in: ");
    PStrAppend(description, failLocation);
    Terminate(PStr("Assertion Failure"), description);
}

void Assert(const void* thePtr, const char* failLocation) {
    // Testing here first means the Pascal string is built only on failure. PStrBuf converts to
    // const unsigned char*, so the call below picks the other overload and does not recurse.
    if (thePtr) return;
    Assert(thePtr, PStr(failLocation));
}

void Notify(ConstStr255Param theMessage) {
    StandardWarning(PStr("Internal Notification:"), theMessage, PStr("ok"), PStr(""));
}

// ---- geometry ---------------------------------------------------------------

void GetDims(const Rect& theRect, int32_t& wid, int32_t& hig) {
    // The results are 32-bit because edges from -32768 to 32767 are 65535 apart, too much for
    // int16_t. Reversed edges give negative sizes.
    wid = int32_t(theRect.right) - theRect.left;
    hig = int32_t(theRect.bottom) - theRect.top;
}

Rect KeepPropsWithFixedHorizontal(const Rect& inOriginal, const Rect& inNewSize) {
    const double deltaX = int32_t(inOriginal.right) - inOriginal.left;
    const double deltaY = int32_t(inOriginal.bottom) - inOriginal.top;
    const double newX = int32_t(inNewSize.right) - inNewSize.left;
    Rect theResult = inNewSize;
    // A zero width would make prop zero and the division below meaningless, so the new size is
    // returned unchanged. A zero height makes prop infinite and the new height 0.
    if (deltaX == 0) return theResult;
    const double prop = deltaX / deltaY;
    const double newY = newX / prop;
    // Left, top and right stay; only bottom moves. Adding 0.5 before cutting rounds a positive
    // height to the nearest: 640x480 brought to width 101 gives 75.75, so 76.
    theResult.bottom = int16_t(theResult.top + int32_t(std::trunc(newY + 0.5)));
    return theResult;
}

Rect KeepPropsWithFixedVertical(const Rect& inOriginal, const Rect& inNewSize) {
    const double deltaX = int32_t(inOriginal.right) - inOriginal.left;
    const double deltaY = int32_t(inOriginal.bottom) - inOriginal.top;
    const double newY = int32_t(inNewSize.bottom) - inNewSize.top;
    Rect theResult = inNewSize;
    // Here the height is the divisor, so it is the one that must not be zero; a zero width just
    // gives a zero width.
    if (deltaY == 0) return theResult;
    const double prop = deltaX / deltaY;
    const double newX = newY * prop;
    // The mirror case, where only right moves: 720x480 brought to height 240 gives a width of 360.
    theResult.right = int16_t(theResult.left + int32_t(std::trunc(newX + 0.5)));
    return theResult;
}

Rect CalcProportionalRectForFrame(const Rect& inRect, const Rect& inFrame) {
    int32_t iWid, iHig, wid, hig;
    GetDims(inRect, iWid, iHig);
    // Both rectangles are moved to the origin, so the result carries a size but no position;
    // CenterRectInRect can place it.
    const Rect imageBounds{0, 0, int16_t(iHig), int16_t(iWid)};
    GetDims(inFrame, wid, hig);
    const Rect theNewBounds{0, 0, int16_t(hig), int16_t(wid)};
    // The choice rests on which side is longer. In a 720x480 frame a 1920x1080 image takes the
    // frame's width and becomes 720x405, while a 480x720 image takes its height and becomes
    // 320x480. A square image takes the height here and the width in the branch below, which also
    // handles square frames.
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
    // The offset is the rectangle's centre minus the bounds' centre, and subtracting it from all
    // four edges keeps the size. A width of 360 from 0 in bounds of 720 gives dx = 180 - 360 =
    // -180, so the edges become 180 and 540.
    const int16_t dx = int16_t(rx - cx), dy = int16_t(ry - cy);
    theRect.left = int16_t(theRect.left - dx);
    theRect.right = int16_t(theRect.right - dx);
    theRect.top = int16_t(theRect.top - dy);
    theRect.bottom = int16_t(theRect.bottom - dy);
}

// ---- colours ----------------------------------------------------------------

RGBColor SetRGBColor(int16_t r, int16_t g, int16_t b) {
    // Channels of 0x8000 and above arrive as negative numbers; the cast restores their bits, so
    // -256 becomes 0xFF00.
    return RGBColor{uint16_t(r), uint16_t(g), uint16_t(b)};
}

// The low half is read as signed: 0x0001FFFF gives -1.
int16_t CarbonLoWord(int32_t x) { return int16_t(uint32_t(x) & 0xFFFF); }

int32_t RGBColor2LongInt(const RGBColor& theColor) {
    // Packs as 0x00RRGGBB from the high byte of each channel: red 0xFFFF, green 0x8000, blue
    // 0x1234 give 0xFF8012. The low bytes are lost.
    return ((theColor.red >> 8) << 16) | ((theColor.green >> 8) << 8) | (theColor.blue >> 8);
}

RGBColor LongInt2RGBColor(int32_t theLong) {
    const uint32_t v = uint32_t(theLong);
    // Each byte becomes the high byte of its channel with zeros below, so 0xFF turns into 0xFF00,
    // not 0xFFFF. Going back through RGBColor2LongInt returns the same low 24 bits.
    return SetRGBColor(int16_t(((v >> 16) & 0xFF) << 8), int16_t(((v >> 8) & 0xFF) << 8),
                       int16_t((v & 0xFF) << 8));
}

pixRec LongInt2PixRec(int32_t theLong) {
    const uint32_t v = uint32_t(theLong);
    // The top byte is dropped and alpha set to 0: 0x80FF4010 gives red 0xFF, green 0x40, blue
    // 0x10.
    return pixRec{0, uint8_t((v >> 16) & 0xFF), uint8_t((v >> 8) & 0xFF), uint8_t(v & 0xFF)};
}

int32_t PixRec2LongInt(const pixRec& thePixRec) {
    // Alpha is left out, so the result lies between 0 and 0xFFFFFF.
    return (int32_t(thePixRec.red) << 16) | (int32_t(thePixRec.green) << 8) | thePixRec.blue;
}
