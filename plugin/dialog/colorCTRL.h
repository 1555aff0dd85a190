// colorCTRL.h - the colour box: a control that shows its colour (a packed
// colour as its value) and opens the colour picker when it is clicked.
#ifndef ZOR_COLORCTRL_H
#define ZOR_COLORCTRL_H

#include "platform/Toolkit.h"

constexpr const char* cColorCtrlSuffix = ".color";

void RegisterColorBox();
void UnregisterColorBox();
OSStatus ColorBoxControlHandler(EventHandlerCallRef inCallRef, EventRef theEvent, void* userData);

// theRect filled with theColor inside a black one-pixel frame.
void ColorBoxDraw(const Rect& theRect, const RGBColor& theColor);
// Runs the colour picker from inColor with the prompt. True when a colour
// was chosen, which is then in outColor; false leaves outColor alone.
Boolean UseColorPicker(Point where, ConstStr255Param prompt, const RGBColor& inColor,
                       RGBColor& outColor);

#endif
