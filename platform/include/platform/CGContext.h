// CGContext.h - drawing contexts over pixels: bitmap contexts, contexts on
// ports, their graphics state, and images drawn scaled and rotated.
//
// Sections:
//   1. geometry (points, sizes, rectangles, affine transforms)
//   2. colour spaces
//   3. contexts: bitmap contexts, contexts on ports, reference counting
//   4. graphics state: save/restore, the transform, the clip, the fill colour
//   5. drawing: clear, fill, images
//
// A context's user space has its origin at the bottom-left of its pixels
// and y growing upwards; one unit is one pixel until the transform changes.
// Pixels are 32 bits, alpha first and premultiplied, bytes alpha, red,
// green, blue in memory, as in the offscreen images. Images are drawn with
// bilinear filtering and composited over what is there.
#ifndef PLATFORM_CGCONTEXT_H
#define PLATFORM_CGCONTEXT_H

#include <stddef.h>

#include "platform/CGImage.h"
#include "platform/Types.h"

extern "C" {

// ---- 1. geometry ----------------------------------------------------------
typedef float CGFloat;

typedef struct CGPoint {
    CGFloat x;
    CGFloat y;
} CGPoint;

typedef struct CGSize {
    CGFloat width;
    CGFloat height;
} CGSize;

typedef struct CGRect {
    CGPoint origin;
    CGSize size;
} CGRect;

// x' = a x + c y + tx, y' = b x + d y + ty
typedef struct CGAffineTransform {
    CGFloat a, b, c, d;
    CGFloat tx, ty;
} CGAffineTransform;

CGPoint CGPointMake(CGFloat x, CGFloat y);
CGSize CGSizeMake(CGFloat width, CGFloat height);
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height);
bool CGRectEqualToRect(CGRect r1, CGRect r2);
extern const CGAffineTransform CGAffineTransformIdentity;

// ---- 2. colour spaces -------------------------------------------------------
typedef struct CGColorSpace* CGColorSpaceRef;
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);  // nil does nothing

// ---- 3. contexts --------------------------------------------------------------
typedef struct CGContext* CGContextRef;
typedef uint32_t CGBitmapInfo;

enum : CGBitmapInfo {
    kCGImageAlphaNone = 0,
    kCGImageAlphaPremultipliedLast = 1,
    kCGImageAlphaPremultipliedFirst = 2,
    kCGImageAlphaLast = 3,
    kCGImageAlphaFirst = 4,
    kCGImageAlphaNoneSkipLast = 5,
    kCGImageAlphaNoneSkipFirst = 6,
    kCGBitmapAlphaInfoMask = 0x1F,
    kCGBitmapByteOrderMask = 0x7000,
    kCGBitmapByteOrderDefault = 0,
    kCGBitmapByteOrder32Little = 2u << 12,
    kCGBitmapByteOrder32Big = 4u << 12,
};

// A context over width x height pixels at data, rows bytesPerRow apart (0:
// width x 4). data nil: the context keeps pixels of its own, cleared.
// Supported: 8 bits per component, a device RGB space, alpha first
// (premultiplied, or skipped: alpha then stays opaque) in the default or
// 32-bit big-endian byte order, i.e. bytes A, R, G, B. nil otherwise, and
// for a zero size or rows too short.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space,
                                   CGBitmapInfo bitmapInfo);
// An image holding a copy of the context's pixels; nil for nil or a
// context that is not a bitmap context.
CGImageRef CGBitmapContextCreateImage(CGContextRef context);
void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);

// A context on a port's pixels, clipped to the port's clip rectangle. User
// space x is the port's h minus its left edge; y counts up from its bottom.
// QDEndCGContext releases the reference that QDBeginCGContext gave and sets
// *contextPtr to nil, so releasing it afterwards as well is harmless.
// paramErr for a nil port, a port without pixels or a context that is not
// the port's.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* contextPtr);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* contextPtr);

CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);  // nil does nothing
// Drawing goes straight into the pixels; these only mark the points where
// another reader may look at them.
void CGContextFlush(CGContextRef context);
void CGContextSynchronize(CGContextRef context);

// ---- 4. graphics state ------------------------------------------------------
void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);  // without a save: nothing
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextRotateCTM(CGContextRef context, CGFloat angle);  // radians, anticlockwise
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef context);
// Narrows the clip to the device pixels that the rectangle covers once
// transformed (its bounding box when the transform rotates).
void CGContextClipToRect(CGContextRef context, CGRect rect);
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue,
                              CGFloat alpha);

// ---- 5. drawing ---------------------------------------------------------------
// A pixel belongs to a shape when its centre lies inside the shape once the
// shape is transformed; pixels outside the clip are never touched.
void CGContextClearRect(CGContextRef context, CGRect rect);  // to transparent
void CGContextFillRect(CGContextRef context, CGRect rect);   // in the fill colour
// The image scaled to fill rect, its first row at the top of rect.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);

}  // extern "C"

#endif
