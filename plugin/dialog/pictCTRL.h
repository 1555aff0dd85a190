// pictCTRL.h - the picture control: an image shown with its own
// proportions, centred in the control on white inside a black frame,
// drawn inverted while it is pressed.
//
// An image is attached with SetPictureControlImage. The control's 32-bit
// value cannot hold an image reference here, so it holds a number that
// stands for the image in this module's table of attached images (0: none).
// The control never owns the image: the caller keeps it alive while it is
// shown and releases it itself. The table is emptied when the class is
// unregistered, so no number outlives the window it was given in.
#ifndef ZOR_PICTCTRL_H
#define ZOR_PICTCTRL_H

#include "platform/CGImage.h"
#include "platform/Toolkit.h"

constexpr const char* cImageCtrlSuffix = ".imageCTRL";

void RegisterPictureControl();
void UnregisterPictureControl();
OSStatus PictureControlHandler(EventHandlerCallRef inCallRef, EventRef theEvent, void* userData);

// Shows theImage (nil: none) in theControl and redraws it.
void SetPictureControlImage(ControlRef theControl, CGImageRef theImage);
// The image theControl shows, or nil.
CGImageRef GetPictureControlImage(ControlRef theControl);

// A rectangle at the origin with theImage's proportions, sized from theFrame.
Rect CalcProportionalImageForFrame(CGImageRef theImage, const Rect& theFrame);

#endif
