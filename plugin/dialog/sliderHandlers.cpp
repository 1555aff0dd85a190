// sliderHandlers.cpp - sliders, the frame scrubber and the live preview.
#include "sliderHandlers.h"

#include "../effect/lineEffect.h"
#include "../support/carbonmacros.h"
#include "../support/commonprocs.h"
#include "../support/iMovieGlue.h"
#include "dlgUtils.h"

namespace {

// Connects the sliders and the frame scrubber to the configuration and keeps the preview up to
// date. SetupSliders stores the control references and installs the actions; from then on a moved
// slider writes its slot in the configuration, updates its legend and renders again. The scrubber
// instead changes the current frame, which is fetched into sourceClip before the render.
// Config2Dlg goes the other way, from the configuration to the controls. Every path ends in
// ReRenderAndBlit, which needs the workspace's preview control to be set.
constexpr OSType cSliderSig = FourCC("Sldr");
constexpr OSType cLegendSig = FourCC("Lgnd");
constexpr OSType cCaptionSig = FourCC("Labl");
constexpr OSType cClipSliderSig = FourCC("ClpS");
constexpr OSType cClipCounterSig = FourCC("ClpM");

// An action receives the control but no slot number, so each slot has its own small function that
// supplies it. Entry 0 is empty because slots count from 1.
constexpr ControlActionProcPtr cSliderActions[cNumSliders + 1] = {
    nullptr,       Slider1Action, Slider2Action, Slider3Action,
    Slider4Action, Slider5Action, Slider6Action};

void SetSliderLegend(WindowRef theWindow, int16_t theSlot, int32_t theValue) {
    Str255 theText;
    SliderLabel(theValue, theText);
    SimpleSetControlText(theWindow, cLegendSig, theSlot, theText);
}

// What every slot's action does, for slot theSlot.
void SliderSlotAction(int16_t theSlot, ControlRef theControl) {
    pluginWorkSpace* theWorkSpace = ControlWorkSpace(theControl);
    if (!theWorkSpace) return;
    const int32_t theValue = GetControl32BitValue(theControl);
    // The control's value has 32 bits, while the configuration takes only the low word.
    theWorkSpace->theConfig->sliders[theSlot] = CarbonLoWord(theValue);
    SetSliderLegend(theWorkSpace->theWindow, theSlot, theValue);
    // Only slot 1 has RenderLineArt run again, and it does so before the preview is rendered; the
    // other slots go straight to the render.
    if (theSlot == 1) RenderLineArt(theWorkSpace->theConfig);
    ReRenderAndBlit(*theWorkSpace);
}

}  // namespace

void SliderLabel(int32_t theValue, Str255 theText) {
    Num2Text(theValue, theText);
    // A value of 75 is shown as "75%".
    PStrAppendC(theText, "%");
}

void FrameCounterText(int32_t theIndex, int32_t theMax, Str255 theText) {
    Str255 theNumber;
    Num2Text(theIndex, theText);
    PStrAppendC(theText, "/");
    // Num2Text starts a new string, so the second number needs its own buffer before it is
    // appended. Index 12 of 99 reads "12/99"; as indexes count from 0, the first frame shows
    // "0/99".
    Num2Text(theMax, theNumber);
    PStrAppend(theText, theNumber);
}

void ShowFrameCounter(const pluginWorkSpace& theWorkSpace, int32_t theIndex) {
    Str255 theText;
    FrameCounterText(theIndex, theWorkSpace.maxFrameIndex, theText);
    SimpleSetControlText(theWorkSpace.theWindow, cClipCounterSig, 1, theText);
}

void SetupSliders(WindowRef theWindow) {
    // The workspace must be attached already and hold its theWindow, through which
    // ShowFrameCounter writes at the end.
    pluginWorkSpace* theWorkSpace = WindowWorkSpace(theWindow);
    Assert(theWorkSpace, "Nil workspace in SetupSliders");
    for (int16_t n = 1; n <= cNumSliders; ++n) {
        ControlRef theSlider = SimpleGetControlByID(theWindow, cSliderSig, n);
        Str255 theLocation;
        PStrFromC(theLocation, "Cannot access slider ");
        Str255 theNumber;
        Num2Text(n, theNumber);
        PStrAppend(theLocation, theNumber);
        Assert(theSlider, theLocation);
        // Stored for unused slots too, since Config2Dlg sets the value of every slider, hidden or
        // not.
        theWorkSpace->sliders[n] = theSlider;
        if (cUsesSlider[n]) {
            SetControlAction(theSlider, NewControlActionUPP(cSliderActions[n]));
            SetControl32BitValue(theSlider, theWorkSpace->theConfig->sliders[n]);
            Str255 theText;
            SliderLabel(theWorkSpace->theConfig->sliders[n], theText);
            SimpleSetControlText(theWindow, cLegendSig, n, theText);
        } else {
            // An unused slot loses its slider, legend and caption together, and it gets no action.
            SimpleHideControl(theWindow, cSliderSig, n);
            SimpleHideControl(theWindow, cLegendSig, n);
            SimpleHideControl(theWindow, cCaptionSig, n);
        }
    }

    ControlRef theScrubber = SimpleGetControlByID(theWindow, cClipSliderSig, 1);
    Assert(theScrubber, "Cannot access clip slider");
    theWorkSpace->clipSlider = theScrubber;
    SetControlAction(theScrubber, NewControlActionUPP(ClipSliderAction));
    SetControl32BitMinimum(theScrubber, 0);
    // The limits are set before the value, so that the current index is not cut back to an earlier
    // maximum.
    SetControl32BitMaximum(theScrubber, theWorkSpace->maxFrameIndex);
    SetControl32BitValue(theScrubber, theWorkSpace->currFrameIndex);
    ShowFrameCounter(*theWorkSpace, theWorkSpace->currFrameIndex);
}

void Slider1Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(1, theControl); }
void Slider2Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(2, theControl); }
void Slider3Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(3, theControl); }
void Slider4Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(4, theControl); }
void Slider5Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(5, theControl); }
void Slider6Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(6, theControl); }

void ClipSliderAction(ControlRef theControl, ControlPartCode) {
    pluginWorkSpace* theWorkSpace = ControlWorkSpace(theControl);
    if (!theWorkSpace) return;
    const int32_t theValue = GetControl32BitValue(theControl);
    // Must be stored before the render, which passes the workspace's index to the effect.
    theWorkSpace->currFrameIndex = theValue;
    ShowFrameCounter(*theWorkSpace, theValue);
    AccessRenderAndBlit(*theWorkSpace, theValue);
}

void Config2Dlg(pluginWorkSpace& theWorkSpace, pluginDataPtr theConfig) {
    for (int n = 1; n <= cNumColors; ++n)
        SetControl32BitValue(theWorkSpace.colors[n], RGBColor2LongInt(theConfig->colors[n]));
    for (int16_t n = 1; n <= cNumSliders; ++n) {
        // Setting a value from code does not run the slider's action, so the legend is written
        // separately. RenderLineArt is not run here either; callers that need it call it
        // themselves.
        SetControl32BitValue(theWorkSpace.sliders[n], theConfig->sliders[n]);
        SetSliderLegend(theWorkSpace.theWindow, n, theConfig->sliders[n]);
    }
    ReRenderAndBlit(theWorkSpace);
}

void ReRenderAndBlit(pluginWorkSpace& theWorkSpace) {
    // The effect fills theFXClip first, so the redraw triggered below has the new preview to show.
    CallWorkSpaceEffect(theWorkSpace);
    // Any change of the preview control's value redraws it; the value
    // itself means nothing.
    ControlRef theFrameCtrl = theWorkSpace.theFrameCtrl;
    // Switches between 0 and 1, so each call is a real change of value.
    SetControl32BitValue(theFrameCtrl, GetControl32BitValue(theFrameCtrl) != 0 ? 0 : 1);
}

void AccessRenderAndBlit(pluginWorkSpace& theWorkSpace, int32_t theVal) {
    // Replaces the contents of sourceClip, so it precedes the render that reads them. theVal
    // counts from 0 within the clip and is turned into the host's own numbering. currFrameIndex is
    // not touched; callers set it beforehand.
    GetFrameIntoGW(theWorkSpace.sourceClip, theWorkSpace.iMovieParams,
                   HostFrameNumber(theWorkSpace.minFrameIndex, theVal), 1);
    ReRenderAndBlit(theWorkSpace);
}
