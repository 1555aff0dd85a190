// CGglue.h - images and the drawing contexts of ports: copying an offscreen
// image into an image, drawing an image scaled and rotated into a port.
#ifndef ZOR_CGGLUE_H
#define ZOR_CGGLUE_H

#include "platform/CGContext.h"
#include "platform/CGImage.h"
#include "platform/QuickDraw.h"

void GetImageDims(CGImageRef theImage, int32_t& wid, int32_t& hig);
// A new image holding a copy of theGW's pixels; the caller owns it.
CGImageRef GWorld2CGImage(GWorldPtr theGW);
// theImage scaled into qdTargetRect of theGW's port, turned by theRadiants
// about the rectangle's centre. A nil image draws nothing.
void DrawCGImageInQDRect(CGrafPtr theGW, CGImageRef theImage, const Rect& qdTargetRect,
                         float theRadiants, Boolean clearFirst);
void DrawRotatedImageInCGRect(CGContextRef theContext, CGImageRef theImage, CGRect targetRect,
                              float theRadiants, Boolean clearFirst);
// A port rectangle (top-left origin, v down) as a context rectangle
// (bottom-left origin, y up) of a port whose bounds are theFrame.
CGRect QDRectToGCRect(const Rect& theRect, const Rect& theFrame);

#endif
