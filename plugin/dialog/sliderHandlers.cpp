// sliderHandlers.cpp - sliders, the frame scrubber and the live preview.
#include "sliderHandlers.h"

#include "../effect/lineEffect.h"
#include "../host/iMovieGlue.h"
#include "../support/carbonmacros.h"
#include "../support/commonprocs.h"
#include "dlgUtils.h"

namespace {

constexpr OSType cSliderSig = FourCC("Sldr");
constexpr OSType cLegendSig = FourCC("Lgnd");
constexpr OSType cCaptionSig = FourCC("Labl");
constexpr OSType cClipSliderSig = FourCC("ClpS");
constexpr OSType cClipCounterSig = FourCC("ClpM");

constexpr ControlActionProcPtr cSliderActions[cNumSliders + 1] = {
    nullptr,       Slider1Action, Slider2Action, Slider3Action,
    Slider4Action, Slider5Action, Slider6Action};

void SetSliderLegend(int16_t theSlot, int32_t theValue) {
    Str255 theText;
    SliderLabel(theValue, theText);
    SimpleSetControlText(gConfigWorkSpace.theWindow, cLegendSig, theSlot, theText);
}

// What every slot's action does, for slot theSlot.
void SliderSlotAction(int16_t theSlot, ControlRef theControl) {
    const int32_t theValue = GetControl32BitValue(theControl);
    gConfigWorkSpace.theConfig->sliders[theSlot] = CarbonLoWord(theValue);
    SetSliderLegend(theSlot, theValue);
    if (theSlot == 1) RenderLineArt(gConfigWorkSpace.theConfig);
    ReRenderAndBlit();
}

}  // namespace

void SliderLabel(int32_t theValue, Str255 theText) {
    Num2Text(theValue, theText);
    PStrAppendC(theText, "%");
}

void FrameCounterText(int32_t theIndex, int32_t theMax, Str255 theText) {
    Str255 theNumber;
    Num2Text(theIndex, theText);
    PStrAppendC(theText, "/");
    Num2Text(theMax, theNumber);
    PStrAppend(theText, theNumber);
}

void ShowFrameCounter(int32_t theIndex) {
    Str255 theText;
    FrameCounterText(theIndex, gConfigWorkSpace.maxFrameIndex, theText);
    SimpleSetControlText(gConfigWorkSpace.theWindow, cClipCounterSig, 1, theText);
}

void SetupSliders(WindowRef theWindow) {
    for (int16_t n = 1; n <= cNumSliders; ++n) {
        ControlRef theSlider = SimpleGetControlByID(theWindow, cSliderSig, n);
        Str255 theLocation;
        PStrFromC(theLocation, "Cannot access slider ");
        Str255 theNumber;
        Num2Text(n, theNumber);
        PStrAppend(theLocation, theNumber);
        Assert(theSlider, theLocation);
        gConfigWorkSpace.sliders[n] = theSlider;
        if (cUsesSlider[n]) {
            SetControlAction(theSlider, NewControlActionUPP(cSliderActions[n]));
            SetControl32BitValue(theSlider, gConfigWorkSpace.theConfig->sliders[n]);
            Str255 theText;
            SliderLabel(gConfigWorkSpace.theConfig->sliders[n], theText);
            SimpleSetControlText(theWindow, cLegendSig, n, theText);
        } else {
            SimpleHideControl(theWindow, cSliderSig, n);
            SimpleHideControl(theWindow, cLegendSig, n);
            SimpleHideControl(theWindow, cCaptionSig, n);
        }
    }

    ControlRef theScrubber = SimpleGetControlByID(theWindow, cClipSliderSig, 1);
    Assert(theScrubber, "Cannot access clip slider");
    gConfigWorkSpace.clipSlider = theScrubber;
    SetControlAction(theScrubber, NewControlActionUPP(ClipSliderAction));
    SetControl32BitMinimum(theScrubber, 0);
    SetControl32BitMaximum(theScrubber, gConfigWorkSpace.maxFrameIndex);
    SetControl32BitValue(theScrubber, gConfigWorkSpace.currFrameIndex);
    ShowFrameCounter(gConfigWorkSpace.currFrameIndex);
}

void Slider1Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(1, theControl); }
void Slider2Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(2, theControl); }
void Slider3Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(3, theControl); }
void Slider4Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(4, theControl); }
void Slider5Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(5, theControl); }
void Slider6Action(ControlRef theControl, ControlPartCode) { SliderSlotAction(6, theControl); }

void ClipSliderAction(ControlRef theControl, ControlPartCode) {
    const int32_t theValue = GetControl32BitValue(theControl);
    gConfigWorkSpace.currFrameIndex = theValue;
    ShowFrameCounter(theValue);
    AccessRenderAndBlit(theValue);
}

void Config2Dlg(pluginDataPtr theConfig) {
    for (int n = 1; n <= cNumColors; ++n)
        SetControl32BitValue(gConfigWorkSpace.colors[n], RGBColor2LongInt(theConfig->colors[n]));
    for (int16_t n = 1; n <= cNumSliders; ++n) {
        SetControl32BitValue(gConfigWorkSpace.sliders[n], theConfig->sliders[n]);
        SetSliderLegend(n, theConfig->sliders[n]);
    }
    ReRenderAndBlit();
}

void ReRenderAndBlit() {
    CallWorkSpaceEffect(gConfigWorkSpace.sourceClip, gConfigWorkSpace.theFXClip);
    // Any change of the preview control's value redraws it; the value
    // itself means nothing.
    ControlRef theFrameCtrl = gConfigWorkSpace.theFrameCtrl;
    SetControl32BitValue(theFrameCtrl, GetControl32BitValue(theFrameCtrl) != 0 ? 0 : 1);
}

void AccessRenderAndBlit(int32_t theVal) {
    GetFrameIntoGW(gConfigWorkSpace.sourceClip, gConfigWorkSpace.iMovieParams,
                   HostFrameNumber(gConfigWorkSpace.minFrameIndex, theVal), 1);
    ReRenderAndBlit();
}
