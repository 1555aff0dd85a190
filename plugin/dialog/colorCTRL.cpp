// colorCTRL.cpp - the colour box control.
#include "colorCTRL.h"

#include "../effect/gworldutils.h"
#include "../support/carbonmacros.h"
#include "../support/commonprocs.h"
#include "dlgUtils.h"
#include "platform/ColorPickerDialog.h"

namespace {

// Shows a colour held in a control's 32-bit value and lets the user change it with a click.
// ColorBoxControlHandler draws the box, answers hit tests and opens the picker on a hit. The value
// is the only place the colour is kept: drawing unpacks it with LongInt2RGBColor, and a chosen
// colour is packed back with RGBColor2LongInt.
DialogControlClass lgColorClass = {};

void DrawColorBox(ControlRef theControl) {
    SavedPort saved;
    SetPortWindowPort(GetControlOwner(theControl));
    const Rect bounds = GetControlBox(theControl);
    // A dimmed box is wiped to the background, border included.
    if (IsControlDimmed(theControl))
        EraseRect(&bounds);
    else
        ColorBoxDraw(bounds, LongInt2RGBColor(GetControl32BitValue(theControl)));
}

// The picker from the box's colour; a chosen colour becomes its value.
void PickBoxColor(ControlRef theControl) {
    RGBColor theColor = LongInt2RGBColor(GetControl32BitValue(theControl));
    const Point where = {0, 0};
    // The same variable goes in and comes out. That works because UseColorPicker copies the input
    // into its record before it writes the result; on cancel the value is not set.
    if (UseColorPicker(where, PStr("Please choose color:"), theColor, theColor))
        SetControl32BitValue(theControl, RGBColor2LongInt(theColor));
}

}  // namespace

void RegisterColorBox() {
    static const uint32_t kKinds[] = {kEventControlDraw, kEventControlHitTest, kEventControlHit};
    // The 3 has to match the number of entries in kKinds.
    RegisterDialogControlClass(lgColorClass, cColorCtrlSuffix, kKinds, 3, ColorBoxControlHandler);
}

void UnregisterColorBox() { UnregisterDialogControlClass(lgColorClass); }

OSStatus ColorBoxControlHandler(EventHandlerCallRef, EventRef theEvent, void*) {
    ControlRef theControl = EventControl(theEvent);
    if (!theControl) return eventNotHandledErr;
    switch (GetEventKind(theEvent)) {
        case kEventControlDraw: DrawColorBox(theControl); return noErr;
        case kEventControlHitTest: AnswerHitTestInBounds(theControl, theEvent); return noErr;
        case kEventControlHit:
            PickBoxColor(theControl);
            // Not handled, chosen or not: the window gets the box's command.
            return eventNotHandledErr;
        default: return eventNotHandledErr;
    }
}

// Fills first and frames second, so the black edge covers the outermost pixels of the fill. The
// foreground colour is left black.
void ColorBoxDraw(const Rect& theRect, const RGBColor& theColor) {
    const RGBColor black = SetRGBColor(0, 0, 0);
    RGBForeColor(&theColor);
    PaintRect(&theRect);
    RGBForeColor(&black);
    FrameRect(&theRect);
}

Boolean UseColorPicker(Point where, ConstStr255Param prompt, const RGBColor& inColor,
                       RGBColor& outColor) {
    NColorPickerInfo theInfo{};
    theInfo.theColor.profile = nullptr;
    theInfo.theColor.color.rgb = inColor;
    theInfo.dstProfile = nullptr;
    theInfo.flags = kColorPickerDialogIsMoveable | kColorPickerDialogIsModal |
                    kColorPickerAppIsColorSyncAware | kColorPickerInPickerDialog;
    theInfo.placeWhere = kAtSpecifiedOrigin;
    theInfo.dialogOrigin = where;
    theInfo.pickerType = 0;
    theInfo.eventProc = nullptr;
    theInfo.colorProc = nullptr;
    theInfo.colorProcData = 0;
    PStrCopy(theInfo.prompt, prompt);
    theInfo.mInfo = PickerMenuItemInfo{0, 0, 0, 0, 0, 0};
    theInfo.newColorChosen = false;
    // NPickColor can succeed with no colour chosen, so both are checked; in either case outColor
    // keeps what it held.
    if (NPickColor(&theInfo) != noErr || !theInfo.newColorChosen) return false;
    outColor = theInfo.theColor.color.rgb;
    return true;
}
