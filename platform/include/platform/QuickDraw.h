// QuickDraw.h - ports, offscreen images (GWorlds), CopyBits and drawing.
//
// Sections:
//   1. offscreen images and pixel maps
//   2. the current port
//   3. CopyBits
//   4. rectangle and point helpers
//   5. drawing into the current port (colours, pen, clip, shapes, text)
//
// Pixels are 32 bits, bytes alpha, red, green, blue in memory order. Row
// bytes are padded beyond width x 4. A pixel (h, v) of a pixel map lives at
// base + (v - bounds.top) * rowBytes + (h - bounds.left) * 4.
#ifndef PLATFORM_QUICKDRAW_H
#define PLATFORM_QUICKDRAW_H

// Offscreen images and their pixel maps are the host kit's (HYHost.h).
#include "HYHost.h"
#include "platform/Types.h"

extern "C" {

typedef struct OpaqueRgnHandle* RgnHandle;  // only nil is used

enum : GWorldFlags {
    pixelsLocked = 1u << 7,  // the pixel-state bit of a locked pixel map
};

// ---- 1. offscreen images ------------------------------------------------
// NewGWorld, DisposeGWorld, the pixel map calls and the pixel state are
// declared in HYHost.h.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);

// ---- 2. the current port ------------------------------------------------
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
void GetPort(GrafPtr* port);
void SetPort(GrafPtr port);
GDHandle GetGDevice(void);
GDHandle GetMainDevice(void);

// ---- 3. CopyBits --------------------------------------------------------
enum : int16_t {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
};
// Copies srcRect of src into dstRect of dst, scaling when the sizes differ.
// Both rectangles are clipped to their pixel maps; when dst is the current
// port's pixel map the port's clip rectangle applies too.
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* dstRect, int16_t mode, RgnHandle maskRgn);

// ---- 4. rectangle and point helpers --------------------------------------
void SetRect(Rect* r, int16_t left, int16_t top, int16_t right, int16_t bottom);
void OffsetRect(Rect* r, int16_t dh, int16_t dv);
void InsetRect(Rect* r, int16_t dh, int16_t dv);
void Pt2Rect(Point pt1, Point pt2, Rect* dstRect);
Boolean PtInRect(Point pt, const Rect* r);
Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect);
Boolean EmptyRect(const Rect* r);
Boolean EqualRect(const Rect* r1, const Rect* r2);
void SetPt(Point* pt, int16_t h, int16_t v);

// ---- 5. drawing into the current port -----------------------------------
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
void PenNormal(void);
void PenMode(int16_t mode);
void PenSize(int16_t width, int16_t height);
void ClipRect(const Rect* r);
void GetClip(Rect* r);  // the clip as a rectangle
void MoveTo(int16_t h, int16_t v);
void LineTo(int16_t h, int16_t v);
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);

// Text, anti-aliased, drawn at the pen location (baseline), advancing it.
void TextSize(int16_t size);
void TextFace(int16_t face);  // 0 plain, 1 bold
void DrawString(ConstStr255Param s);
void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount);
int16_t StringWidth(ConstStr255Param s);
int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount);
typedef struct FontInfo {
    int16_t ascent;
    int16_t descent;
    int16_t widMax;
    int16_t leading;
} FontInfo;
void GetFontInfo(FontInfo* info);

}  // extern "C"

// A number for a live offscreen image that no other image of the process
// ever has; 0 once it has been disposed of. A host that handed an image to
// a plug-in which may dispose of it tells by this whether it is still the
// same image (a new one can come at the same address).
uint64_t PlatformImageSerial(GWorldPtr image);

// Frees the pixels kept from disposed offscreen images for the next ones
// of their size: for a host whose work is over (a render's end), so that
// the process's exit need not free them.
void PlatformFreeKeptPixels();

#endif
