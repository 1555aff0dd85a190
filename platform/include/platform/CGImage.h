// CGImage.h - immutable, reference-counted images.
//
// An image holds its own copy of its pixels (32 bits, alpha first,
// premultiplied, bytes alpha, red, green, blue). It never changes once made;
// CGImageCreateCopy gives the caller a reference of its own, and the image
// goes when its last reference is released.
// Bitmap contexts and drawing of images live in platform/CGContext.h.
#ifndef PLATFORM_CGIMAGE_H
#define PLATFORM_CGIMAGE_H

#include <stddef.h>

#include "platform/Types.h"

extern "C" {

typedef struct CGImage* CGImageRef;

CGImageRef CGImageCreateCopy(CGImageRef image);  // nil for nil
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);  // nil does nothing
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);

}  // extern "C"

// Makes an image from width x height pixels (bytes A, R, G, B) whose rows
// are rowBytes apart; the pixels are copied. nil when out of memory.
CGImageRef PlatformCreateImageFromPixels(const void* pixels, size_t width, size_t height,
                                         size_t rowBytes);
// The image's pixels, rows CGImageGetBytesPerRow apart.
const uint8_t* PlatformImagePixels(CGImageRef image);

#endif
