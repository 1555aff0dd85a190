// pictCTRL.cpp - the picture control.
#include "pictCTRL.h"

#include <algorithm>
#include <vector>

#include "../effect/CGglue.h"
#include "../effect/gworldutils.h"
#include "../support/carbonmacros.h"
#include "../support/commonprocs.h"
#include "dlgUtils.h"

namespace {

// Draws an image inside a custom control and keeps the link between the control and its image.
// SetPictureControlImage puts the image into a table shared by all picture controls and stores its
// place there as the control's value. Each draw event turns that value back into the image, scales
// it to the control and centres it. Unregistering the class empties the table, after which an old
// value finds no image.
DialogControlClass lgPictureClass = {};
// The images attached while the class is registered; a control's value is
// its image's place in this table, counted from 1.
std::vector<CGImageRef> lgAttachedImages;

void DrawPictureControl(ControlRef theControl) {
    SavedPort saved;
    WindowRef theWindow = GetControlOwner(theControl);
    CGrafPtr thePort = theWindow ? GetWindowPort(theWindow) : nullptr;
    if (!thePort) return;
    SetPortWindowPort(theWindow);
    const Rect bounds = GetControlBox(theControl);
    if (IsControlDimmed(theControl)) return;

    // In an unsigned 16-bit colour channel -1 becomes 65535, full intensity.
    const RGBColor white = SetRGBColor(-1, -1, -1), black = SetRGBColor(0, 0, 0);
    RGBBackColor(&white);
    EraseRect(&bounds);
    if (CGImageRef theImage = GetPictureControlImage(theControl)) {
        Rect thePictFrame = CalcProportionalImageForFrame(theImage, bounds);
        // The scaled rectangle starts at the origin, so it has to be moved into the control before
        // the image is drawn.
        CenterRectInRect(thePictFrame, bounds);
        DrawCGImageInQDRect(thePort, theImage, thePictFrame, 0.0f, false);
    }
    RGBForeColor(&black);
    FrameRect(&bounds);
    // Comes last so that image, background and frame are all inverted. The inactive and disabled
    // highlights are above 0 too, but they have already returned above.
    if (GetControlHilite(theControl) > 0) InvertRect(&bounds);
}

}  // namespace

void RegisterPictureControl() {
    // The count passed below must match this list; a kind left out never reaches
    // PictureControlHandler.
    static const uint32_t kKinds[] = {kEventControlDraw, kEventControlHitTest, kEventControlHit};
    RegisterDialogControlClass(lgPictureClass, cImageCtrlSuffix, kKinds, 3, PictureControlHandler);
}

void UnregisterPictureControl() {
    UnregisterDialogControlClass(lgPictureClass);
    lgAttachedImages.clear();
}

OSStatus PictureControlHandler(EventHandlerCallRef, EventRef theEvent, void*) {
    ControlRef theControl = EventControl(theEvent);
    if (!theControl) return eventNotHandledErr;
    switch (GetEventKind(theEvent)) {
        case kEventControlDraw: DrawPictureControl(theControl); return noErr;
        case kEventControlHitTest: AnswerHitTestInBounds(theControl, theEvent); return noErr;
        default:  // the hit goes on to the window
            return eventNotHandledErr;
    }
}

void SetPictureControlImage(ControlRef theControl, CGImageRef theImage) {
    int32_t theValue = 0;
    if (theImage) {
        // An image already in the table keeps its number. Attaching A, B and then A again to an
        // empty table gives the values 1, 2 and 1.
        auto it = std::find(lgAttachedImages.begin(), lgAttachedImages.end(), theImage);
        if (it == lgAttachedImages.end()) it = lgAttachedImages.insert(it, theImage);
        theValue = int32_t(it - lgAttachedImages.begin()) + 1;
    }
    // The maximum is raised first, and never lowered, because a value above it would be cut back
    // and stand for a different image.
    SetControl32BitMaximum(theControl,
                           std::max<int32_t>(GetControl32BitMaximum(theControl), theValue));
    // Setting an unchanged value causes no redraw, so that case is drawn directly.
    if (GetControl32BitValue(theControl) == theValue)
        Draw1Control(theControl);
    else
        SetControl32BitValue(theControl, theValue);
}

CGImageRef GetPictureControlImage(ControlRef theControl) {
    const int32_t theValue = GetControl32BitValue(theControl);
    // Guards against 0, which means no image, and against numbers left over from before the table
    // was emptied.
    if (theValue < 1 || size_t(theValue) > lgAttachedImages.size()) return nullptr;
    return lgAttachedImages[size_t(theValue) - 1];
}

Rect CalcProportionalImageForFrame(CGImageRef theImage, const Rect& theFrame) {
    int32_t iWid, iHig;
    GetImageDims(theImage, iWid, iHig);
    Rect imageBounds;
    SetRect(&imageBounds, 0, 0, int16_t(iWid), int16_t(iHig));
    return CalcProportionalRectForFrame(imageBounds, theFrame);
}
