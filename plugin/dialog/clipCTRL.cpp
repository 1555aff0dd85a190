// clipCTRL.cpp - the preview control and its effect-rectangle editor.
//
// Sections: registration and the event handler; hit test; drawing; the
// track loop; moving and resizing; the preview's proportions.
#include "clipCTRL.h"

#include "../effect/gworldutils.h"
#include "../effect/relrects.h"
#include "../support/carbonmacros.h"
#include "../support/commonprocs.h"
#include "dlgUtils.h"

namespace {

// Shows the processed preview in a control and lets the mouse edit the effect rectangle on it. The
// rectangle is stored relative to the control's box; Rel2Rect turns it into window pixels for hit
// testing, dragging and drawing, and Rect2Rel turns the result back. ClipCtrlControlHandler sends
// events to the draw, hit-test and track functions, which find the workspace through the control
// or its window. While tracking, each step stores the rectangle, runs the effect and then redraws,
// in that order, so the picture shown matches the rectangle. The port's clip is narrowed for
// drawing and widened to the whole window again afterwards.
DialogControlClass lgClipClass = {};

const RGBColor cWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor cBlack = {0, 0, 0};

// The square of side 2 x cHandleSize about corner i of theRect: top-left,
// top-right, bottom-left, bottom-right.
Rect HandleSquare(const Rect& theRect, int i) {
    const int16_t h = (i == 0 || i == 2) ? theRect.left : theRect.right;
    const int16_t v = (i < 2) ? theRect.top : theRect.bottom;
    Rect square;
    SetRect(&square, int16_t(h - cHandleSize), int16_t(v - cHandleSize), int16_t(h + cHandleSize),
            int16_t(v + cHandleSize));
    return square;
}

void ResetClipToWindow(WindowRef theWindow) {
    Rect thePortRect;
    GetPortBounds(GetWindowPort(theWindow), &thePortRect);
    ClipRect(&thePortRect);
}

void DrawClipCtrl(ControlRef theControl) {
    SavedPort saved;
    WindowRef theWindow = GetControlOwner(theControl);
    SetPortWindowPort(theWindow);
    const Rect bounds = GetControlBox(theControl);
    // A dimmed control draws nothing at all, not even its border.
    if (!IsControlDimmed(theControl)) DrawFrameContents(theWindow, bounds);
}

ControlPartCode HitTestClipCtrl(ControlRef theControl, Point theMouse) {
    const Rect bounds = GetControlBox(theControl);
    const pluginWorkSpace* theWorkSpace = ControlWorkSpace(theControl);
    // The test against the box comes first, so the part of a handle that sticks out of the control
    // cannot be hit.
    if (!PtInRect(theMouse, &bounds) || !theWorkSpace || !theWorkSpace->theConfig)
        return cClipNoPart;
    return IsHandleHit(Rel2Rect(theWorkSpace->theConfig->startRel, bounds), theMouse);
}

// Follows the mouse until the button is released. A resize is worked out
// afresh from the rectangle at mouse-down and the whole travel since; a
// move goes step by step from the last place inside the control, so the
// rectangle waits while the mouse is outside.
void TrackClipCtrl(ControlRef theControl, Point mouseLocation, UInt32 modifierKeys) {
    pluginWorkSpace* theWorkSpace = ControlWorkSpace(theControl);
    if (!theWorkSpace || !theWorkSpace->theConfig) return;
    WindowRef theWindow = GetControlOwner(theControl);
    SetPortWindowPort(theWindow);
    const Rect bounds = GetControlBox(theControl);
    ClipRect(&bounds);

    Rect testRect = Rel2Rect(theWorkSpace->theConfig->startRel, bounds);
    const relRect origRel = GetCurrentRel(*theWorkSpace);
    // Kept unchanged through the loop as the starting point of every resize step.
    const Rect origRect = testRect;
    const ControlPartCode whatPart = IsHandleHit(testRect, mouseLocation);

    MouseTrackingResult trackingResult = kMouseTrackingMouseDown;
    Point newLoc = mouseLocation;
    // The first pass has only the mouse-down and changes nothing. A press on no part still runs
    // the loop until the button is up, without touching the rectangle.
    while (trackingResult != kMouseTrackingMouseUp) {
        if (trackingResult == kMouseTrackingMouseDragged && PtInRect(newLoc, &bounds) &&
            whatPart >= cClipTopLeft && whatPart <= cClipInside) {
            if (whatPart == cClipInside) {
                DragRect(testRect, mouseLocation, newLoc);
                // The next move is measured from here. Going from h = 100 to 110 and then to 130
                // shifts by 10 and by 20; without this line the second step would add 30.
                mouseLocation = newLoc;
            } else {
                // Undoes the previous step, because mouseLocation stays at the press during a
                // resize and the whole travel is applied each time.
                testRect = origRect;
                DragCorner(*theWorkSpace, whatPart, testRect, mouseLocation, newLoc, modifierKeys,
                           bounds, origRel);
            }
            // Stored before the effect runs, since the effect and the drawing both work from the
            // workspace.
            PutCurrentRel(*theWorkSpace, Rect2Rel(testRect, bounds));
            CallWorkSpaceEffect(*theWorkSpace);
            DrawFrameContents(theWindow, bounds);
            QDFlushPortBuffer(GetWindowPort(theWindow), nullptr);  // on the screen at once
            // DrawFrameContents leaves the clip at the whole window, so it is narrowed again for
            // the next pass.
            ClipRect(&bounds);
        }
        TrackMouseLocation(GetWindowPort(theWindow), &newLoc, &trackingResult);
    }
}

}  // namespace

// ---- registration and the event handler ------------------------------------

void RegisterClipCtrl() {
    static const uint32_t kKinds[] = {kEventControlDraw,
                                      kEventControlHitTest,
                                      kEventControlHit,
                                      kEventControlActivate,
                                      kEventControlOwningWindowChanged,
                                      kEventControlTrack};
    // The 6 is the number of entries in kKinds and has to change with it.
    RegisterDialogControlClass(lgClipClass, cClipCtrlSuffix, kKinds, 6, ClipCtrlControlHandler);
}

void UnregisterClipCtrl() { UnregisterDialogControlClass(lgClipClass); }

OSStatus ClipCtrlControlHandler(EventHandlerCallRef, EventRef theEvent, void*) {
    ControlRef theControl = EventControl(theEvent);
    if (!theControl) return noErr;
    SavedPort saved;
    switch (GetEventKind(theEvent)) {
        case kEventControlDraw:
        case kEventControlActivate:
        case kEventControlOwningWindowChanged: DrawClipCtrl(theControl); break;
        case kEventControlHitTest:
            SetEventControlPart(theEvent,
                                HitTestClipCtrl(theControl, EventMouseLocation(theEvent)));
            break;
        case kEventControlTrack:
            TrackClipCtrl(theControl, EventMouseLocation(theEvent), EventKeyModifiers(theEvent));
            break;
        default:  // the hit: nothing more to do
            break;
    }
    // Whatever the event did, the window's port is made current again so that the clip reset below
    // reaches that port.
    SetPortWindowPort(GetControlOwner(theControl));
    ResetClipToWindow(GetControlOwner(theControl));
    return noErr;
}

// ---- hit test ----------------------------------------------------------------

ControlPartCode IsHandleHit(const Rect& theRect, Point theLoc) {
    for (int i = 0; i < 4; ++i) {
        const Rect square = HandleSquare(theRect, i);
        if (PtInRect(theLoc, &square)) return ControlPartCode(cClipTopLeft + i);
    }
    return PtInRect(theLoc, &theRect) ? cClipInside : cClipNoPart;
}

// ---- drawing -------------------------------------------------------------------

void DrawFrameContents(WindowRef theWindow, const Rect& destRect) {
    // CopyBits tints the copy with the port's colours; a white background and black foreground
    // leave the picture's colours as they are.
    RGBBackColor(&cWhite);
    RGBForeColor(&cBlack);
    CGrafPtr thePort = GetWindowPort(theWindow);
    const pluginWorkSpace* theWorkSpace = WindowWorkSpace(theWindow);
    if (theWorkSpace && theWorkSpace->theFXClip) {
        const Rect theSource = GetPortRect(theWorkSpace->theFXClip);
        CopyBits(GetPortBitMapForCopyBits(theWorkSpace->theFXClip),
                 GetPortBitMapForCopyBits(thePort), &theSource, &destRect, srcCopy, nullptr);
    } else {
        EraseRect(&destRect);
    }
    // Keeps the effect rectangle and its handles, which reach 6 pixels past its corners, from
    // marking the window outside the control.
    ClipRect(&destRect);
    if (theWorkSpace && theWorkSpace->theConfig) {
        const pluginDataPtr theConfig = theWorkSpace->theConfig;
        RGBForeColor(&theConfig->frameStartColor);
        const Rect theEffectRect = Rel2Rect(theConfig->startRel, destRect);
        FrameRect(&theEffectRect);
        if (theWorkSpace->activeRel == 1) DrawHandles(theEffectRect);
    }
    ResetClipToWindow(theWindow);
    RGBForeColor(&cBlack);
    // Drawn last, so that the border lies over the picture and the outline.
    FrameRect(&destRect);
}

void DrawHandles(const Rect& theRect) {
    PenMode(srcOr);
    for (int i = 0; i < 4; ++i) {
        Rect square = HandleSquare(theRect, i);
        RGBForeColor(&cBlack);
        FrameOval(&square);
        InsetRect(&square, 1, 1);
        RGBForeColor(&cWhite);
        FrameOval(&square);
        InsetRect(&square, 1, 1);
        RGBForeColor(&cBlack);
        FrameOval(&square);
    }
    // Puts the pen mode back, or the border that DrawFrameContents draws next would be drawn with
    // srcOr.
    PenNormal();
}

// ---- moving and resizing ---------------------------------------------------------

void DragRect(Rect& theRect, Point oldLoc, Point newLoc) {
    // Both sides shift by the same amount, so the size is kept; nothing here holds the rectangle
    // inside the control.
    OffsetRect(&theRect, int16_t(newLoc.h - oldLoc.h), int16_t(newLoc.v - oldLoc.v));
}

void DragCorner(const pluginWorkSpace& theWorkSpace, ControlPartCode theHandle, Rect& theRect,
                Point oldLoc, Point newLoc, UInt32 modifiers, const Rect& theFrame,
                const relRect& origRel) {
    // varPoint is the corner being dragged and fixPoint the one opposite. A Point lists v before
    // h, hence top or bottom first in the braces below.
    Point varPoint, fixPoint;
    switch (theHandle) {
        case cClipTopLeft:
            varPoint = {theRect.top, theRect.left};
            fixPoint = {theRect.bottom, theRect.right};
            break;
        case cClipTopRight:
            varPoint = {theRect.top, theRect.right};
            fixPoint = {theRect.bottom, theRect.left};
            break;
        case cClipBottomLeft:
            varPoint = {theRect.bottom, theRect.left};
            fixPoint = {theRect.top, theRect.right};
            break;
        case cClipBottomRight:
            varPoint = {theRect.bottom, theRect.right};
            fixPoint = {theRect.top, theRect.left};
            break;
        default: return;
    }
    const int16_t dx = int16_t(newLoc.h - oldLoc.h);
    const int16_t dy = int16_t(newLoc.v - oldLoc.v);
    varPoint.h = int16_t(varPoint.h + dx);
    varPoint.v = int16_t(varPoint.v + dy);
    // Moving the opposite corner by the same travel in reverse keeps the centre in place. With h
    // from 100 to 300, dragging the left corner by 10 gives 110 to 290, still centred on 200.
    if (modifiers & optionKey) {
        fixPoint.h = int16_t(fixPoint.h - dx);
        fixPoint.v = int16_t(fixPoint.v - dy);
    }
    // Pt2Rect sorts the two points, so dragging a corner past the opposite one still gives a
    // rectangle with its sides in order.
    Pt2Rect(varPoint, fixPoint, &theRect);
    if (modifiers & shiftKey) {
        const Rect propRect = Rel2Rect(origRel, theFrame);
        int32_t wid, hig;
        GetDims(propRect, wid, hig);
        // The longer side of the reference picks the function; a square goes to the vertical one.
        theRect = wid > hig ? KeepPropsWithFixedHorizontal(propRect, theRect)
                            : KeepPropsWithFixedVertical(propRect, theRect);
    }
    // Comes after shift has been applied, so the preview's proportions have the last word.
    KeepImageProps(theWorkSpace, theRect);
}

// ---- the preview's proportions -----------------------------------------------------

void KeepImageProps(const pluginWorkSpace& theWorkSpace, Rect& theRect) {
    if (!theWorkSpace.theConfig || !theWorkSpace.theConfig->keepProps) return;
    int32_t wid, hig;
    GetDims(GetControlBox(theWorkSpace.theFrameCtrl), wid, hig);
    // Only the lengths of the sides matter as a reference, so the rectangle is set at 0, 0.
    Rect propRect;
    SetRect(&propRect, 0, 0, int16_t(wid), int16_t(hig));
    theRect = wid > hig ? KeepPropsWithFixedHorizontal(propRect, theRect)
                        : KeepPropsWithFixedVertical(propRect, theRect);
}

void CalcAndKeepImageProps(pluginWorkSpace& theWorkSpace) {
    const relRect theRel = GetCurrentRel(theWorkSpace);
    const Rect theFrame = GetControlBox(theWorkSpace.theFrameCtrl);
    // The proportions are those of pixels, so the relative rectangle is laid on the control's box
    // before it is adjusted and converted back against the same box.
    Rect theRect = Rel2Rect(theRel, theFrame);
    KeepImageProps(theWorkSpace, theRect);
    PutCurrentRel(theWorkSpace, Rect2Rel(theRect, theFrame));
}
