// PixelCMYReference.cpp - the literal per-pixel effect.
#include "PixelCMYReference.h"

#include <cmath>
#include <cstring>

#include "platform/ColorPicker.h"

namespace {

// Scales the cyan, magenta and yellow of each pixel in a rectangle by percentages, converting from
// RGB and back one pixel at a time. Each scaled component passes through the clamp here before the
// conversion back. Pixels outside the rectangle are copied or left alone, as the caller chooses.
uint16_t clampProduct(uint16_t component, double factor) {
    int32_t t = int32_t(component * factor);  // truncated toward zero
    // The unsigned comparison catches both ends: 40000 at 200 percent gives 80000 and becomes
    // 65535, and so does any negative result.
    if (uint32_t(t) > 65535u) t = 65535;
    return uint16_t(t & 0xFFFF);
}

}  // namespace

void PixelCMYReference(GWorldPtr source, GWorldPtr dest, Rect activeRect, int16_t cyan,
                       int16_t magenta, int16_t yellow, Boolean copyRest) {
    // Without a destination the source is changed in place.
    if (!dest) dest = source;
    if (!source) return;
    PixMapHandle spm = GetGWorldPixMap(source), dpm = GetGWorldPixMap(dest);
    Rect theFrame, theTargetFrame;
    GetPortBounds(source, &theFrame);
    GetPortBounds(dest, &theTargetFrame);
    if (theFrame.right != theTargetFrame.right || theFrame.bottom != theTargetFrame.bottom) return;
    const double cf = cyan / 100.0, mf = magenta / 100.0, yf = yellow / 100.0;
    auto* srcRow = reinterpret_cast<uint8_t*>(GetPixBaseAddr(spm));
    auto* dstRow = reinterpret_cast<uint8_t*>(GetPixBaseAddr(dpm));
    for (int16_t row = 0; row < theFrame.bottom; ++row) {
        uint8_t* s = srcRow;
        uint8_t* d = dstRow;
        for (int16_t col = 0; col < theFrame.right; ++col, s += 4, d += 4) {
            // The right and bottom edges are exclusive.
            if (activeRect.top <= row && row < activeRect.bottom && activeRect.left <= col &&
                col < activeRect.right) {
                // Working on a copy carries the first byte over to the destination unchanged.
                uint8_t px[4];
                std::memcpy(px, s, 4);
                // Bytes go into the high half of each 16-bit component, so 255 becomes 65280, and
                // the high half is taken back afterwards.
                RGBColor rgb{uint16_t(px[1] << 8), uint16_t(px[2] << 8), uint16_t(px[3] << 8)};
                CMYColor cmy;
                RGB2CMY(&rgb, &cmy);
                cmy.cyan = clampProduct(cmy.cyan, cf);
                cmy.magenta = clampProduct(cmy.magenta, mf);
                cmy.yellow = clampProduct(cmy.yellow, yf);
                CMY2RGB(&cmy, &rgb);
                px[1] = uint8_t(rgb.red >> 8);
                px[2] = uint8_t(rgb.green >> 8);
                px[3] = uint8_t(rgb.blue >> 8);
                std::memcpy(d, px, 4);
            } else if (copyRest) {
                std::memcpy(d, s, 4);
            }
        }
        srcRow += GetPixRowBytes(spm);
        dstRow += GetPixRowBytes(dpm);
    }
}
