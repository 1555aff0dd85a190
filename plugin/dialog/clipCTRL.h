// clipCTRL.h - the preview control: the processed frame scaled into the
// control, the effect rectangle outlined on it in the frame colour with a
// handle on each corner, and the mouse loop that moves the rectangle and
// resizes it by its corners (option about the centre, shift keeping its
// proportions). Every step goes back into the configuration at once and
// the preview follows.
#ifndef ZOR_CLIPCTRL_H
#define ZOR_CLIPCTRL_H

#include "../effect/PluginDefines.h"
#include "dlgUtils.h"
#include "platform/Toolkit.h"

// The class identifier's tail, after the bundle identifier's prefix.
constexpr const char* cClipCtrlSuffix = ".clip";

// Half the side of a corner handle's square.
constexpr int16_t cHandleSize = 6;

// Part codes of the control.
enum : ControlPartCode {
    cClipNoPart = 0,
    cClipTopLeft = 1,
    cClipTopRight = 2,
    cClipBottomLeft = 3,
    cClipBottomRight = 4,
    cClipInside = 5,
};

void RegisterClipCtrl();
void UnregisterClipCtrl();
OSStatus ClipCtrlControlHandler(EventHandlerCallRef inCallRef, EventRef theEvent, void* userData);

// The part of theRect (window coordinates) at theLoc: a corner's handle
// square first, in the order of the part codes, then the rectangle.
ControlPartCode IsHandleHit(const Rect& theRect, Point theLoc);
// The processed preview scaled into destRect, the effect rectangle, its
// handles and a black border, from theWindow's workspace; into the current
// port, theWindow's.
void DrawFrameContents(WindowRef theWindow, const Rect& destRect);
// Four rings of black, white and black on theRect's corners.
void DrawHandles(const Rect& theRect);

// Moves theRect by newLoc - oldLoc.
void DragRect(Rect& theRect, Point oldLoc, Point newLoc);
// Resizes theRect by the handle theHandle moved by newLoc - oldLoc; option
// moves the opposite corner the other way, shift keeps the proportions of
// origRel on theFrame, and the preview's proportions win when they are kept.
void DragCorner(const pluginWorkSpace& theWorkSpace, ControlPartCode theHandle, Rect& theRect,
                Point oldLoc, Point newLoc, UInt32 modifiers, const Rect& theFrame,
                const relRect& origRel);
// Gives theRect the preview control's proportions when keepProps is set.
void KeepImageProps(const pluginWorkSpace& theWorkSpace, Rect& theRect);
// KeepImageProps on the rectangle being edited, stored back. Neither
// renders nor redraws.
void CalcAndKeepImageProps(pluginWorkSpace& theWorkSpace);

#endif
