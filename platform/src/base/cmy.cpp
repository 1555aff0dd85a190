// cmy.cpp - the CMY colour model: each component is the complement of its
// RGB one in the 16-bit range.
#include "platform/ColorPicker.h"

extern "C" {

void RGB2CMY(const RGBColor* rColor, CMYColor* cColor) {
    cColor->cyan = uint16_t(65535 - rColor->red);
    cColor->magenta = uint16_t(65535 - rColor->green);
    cColor->yellow = uint16_t(65535 - rColor->blue);
}

void CMY2RGB(const CMYColor* cColor, RGBColor* rColor) {
    rColor->red = uint16_t(65535 - cColor->cyan);
    rColor->green = uint16_t(65535 - cColor->magenta);
    rColor->blue = uint16_t(65535 - cColor->yellow);
}

}  // extern "C"
