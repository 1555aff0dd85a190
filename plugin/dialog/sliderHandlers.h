// sliderHandlers.h - the effect sliders and the frame scrubber of the
// settings window with their live actions, copying the configuration into
// the controls, and the two preview operations the whole window uses.
#ifndef ZOR_SLIDERHANDLERS_H
#define ZOR_SLIDERHANDLERS_H

#include "../effect/PluginDefines.h"
#include "dlgUtils.h"
#include "platform/Toolkit.h"

// Looks up the six sliders and the scrubber of a fresh window (one with its
// workspace attached), gives the
// live ones their actions, values and labels and hides the spare ones.
void SetupSliders(WindowRef theWindow);

// Live actions: the slot's value into the configuration, its label, and a
// new preview, at every step of a drag; a control of a window without a
// workspace is left alone.
void Slider1Action(ControlRef theControl, ControlPartCode thePart);
void Slider2Action(ControlRef theControl, ControlPartCode thePart);
void Slider3Action(ControlRef theControl, ControlPartCode thePart);
void Slider4Action(ControlRef theControl, ControlPartCode thePart);
void Slider5Action(ControlRef theControl, ControlPartCode thePart);
void Slider6Action(ControlRef theControl, ControlPartCode thePart);
// Shows the frame at the scrubber's place.
void ClipSliderAction(ControlRef theControl, ControlPartCode thePart);

// Colours and slider values of theConfig into the controls, then a new preview.
void Config2Dlg(pluginWorkSpace& theWorkSpace, pluginDataPtr theConfig);
// Renders the preview anew from the shown frame and redraws the preview control.
void ReRenderAndBlit(pluginWorkSpace& theWorkSpace);
// Fetches frame theVal of the window's clip into the shown frame, then
// ReRenderAndBlit. A frame the host cannot give leaves the previous one.
void AccessRenderAndBlit(pluginWorkSpace& theWorkSpace, int32_t theVal);

// "50%" for 50.
void SliderLabel(int32_t theValue, Str255 theText);
// "12/149" for frame 12 of 0..149.
void FrameCounterText(int32_t theIndex, int32_t theMax, Str255 theText);
// The scrubber's counter label set to frame theIndex.
void ShowFrameCounter(const pluginWorkSpace& theWorkSpace, int32_t theIndex);

#endif
