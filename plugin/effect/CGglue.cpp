// CGglue.cpp - images and the drawing contexts of ports.
#include "CGglue.h"

#include "gworldutils.h"
#include "support/commonprocs.h"

void GetImageDims(CGImageRef theImage, int32_t& wid, int32_t& hig) {
    wid = int32_t(CGImageGetWidth(theImage));
    hig = int32_t(CGImageGetHeight(theImage));
}

CGImageRef GWorld2CGImage(GWorldPtr theGW) {
    PixMapHandle thePixMap = GetGWorldPixMap(theGW);
    void* theBase = GetPixBaseAddr(thePixMap);
    const int32_t theRowBytes = GetPixRowBytes(thePixMap);
    const Rect theBounds = GetPortRect(theGW);
    int32_t wid, hig;
    GetDims(theBounds, wid, hig);

    CGColorSpaceRef theSpace = CGColorSpaceCreateDeviceRGB();
    CGContextRef theContext = nullptr;
    // Without pixels the context would get pixels of its own: no image of
    // this offscreen image then.
    if (theBase && wid > 0 && hig > 0)
        theContext =
            CGBitmapContextCreate(theBase, size_t(wid), size_t(hig), 8, size_t(theRowBytes),
                                  theSpace, kCGImageAlphaPremultipliedFirst);
    Assert(theContext, "Failed to create s CGContext on GWorld2CGImage");
    CGColorSpaceRelease(theSpace);
    CGImageRef theImage = CGBitmapContextCreateImage(theContext);
    CGContextRelease(theContext);
    return theImage;
}

// Both axes are measured from the port's own corner: x from its left edge,
// y up from its bottom edge, so ports whose bounds do not start at (0, 0)
// come out right too.
CGRect QDRectToGCRect(const Rect& theRect, const Rect& theFrame) {
    int32_t portWid, portHig, rWid, rHig;
    GetDims(theFrame, portWid, portHig);
    GetDims(theRect, rWid, rHig);
    return CGRectMake(CGFloat(theRect.left - theFrame.left),
                      CGFloat(theFrame.top + portHig - theRect.bottom), CGFloat(rWid),
                      CGFloat(rHig));
}

void DrawCGImageInQDRect(CGrafPtr theGW, CGImageRef theImage, const Rect& qdTargetRect,
                         float theRadiants, Boolean clearFirst) {
    const Rect theFrame = GetPortRect(theGW);
    const CGRect theCGFrame = QDRectToGCRect(qdTargetRect, theFrame);
    if (!theImage) return;
    CGContextRef theContext = nullptr;
    QDBeginCGContext(theGW, &theContext);
    DrawRotatedImageInCGRect(theContext, theImage, theCGFrame, theRadiants, clearFirst);
    CGContextFlush(theContext);
    QDEndCGContext(theGW, &theContext);
    CGContextRelease(theContext);
}

void DrawRotatedImageInCGRect(CGContextRef theContext, CGImageRef theImage, CGRect targetRect,
                              float theRadiants, Boolean clearFirst) {
    Assert(theContext, "NIL context for DrawRotatedImageInQDRect");
    Assert(theImage, "NIL Image for DrawRotatedImageInQDRect");
    CGContextSaveGState(theContext);
    const CGFloat wid = targetRect.size.width, hig = targetRect.size.height;
    CGContextTranslateCTM(theContext, targetRect.origin.x + wid / 2, targetRect.origin.y + hig / 2);
    CGContextRotateCTM(theContext, theRadiants);
    const CGRect theOtherRect = CGRectMake(-wid / 2, -hig / 2, wid, hig);
    if (clearFirst) CGContextClearRect(theContext, theOtherRect);
    CGContextDrawImage(theContext, theOtherRect, theImage);
    CGContextRestoreGState(theContext);
}
