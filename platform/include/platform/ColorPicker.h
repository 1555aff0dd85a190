// ColorPicker.h - CMY conversions and the colour picker.
#ifndef PLATFORM_COLORPICKER_H
#define PLATFORM_COLORPICKER_H

#include "platform/Types.h"

extern "C" {

// Each CMY component is the complement of its RGB one in the 16-bit range.
void RGB2CMY(const RGBColor* rColor, CMYColor* cColor);
void CMY2RGB(const CMYColor* cColor, RGBColor* rColor);

}  // extern "C"

// The colour picker (NPickColor) is declared in platform/ColorPickerDialog.h.

#endif
