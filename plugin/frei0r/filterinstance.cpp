// filterinstance.cpp - the frei0r filter's instance over the effect core.
#include "filterinstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "effect/DataHandling.h"
#include "effect/blendlaw.h"
#include "effect/fadeblend.h"
#include "effect/pixeleffect.h"
#include "fadetime.h"
#include "prefs/prefsloader.h"
#include "prefs/unchangedframes.h"

namespace {

const FilterParamInfo kParams[kParamCount] = {
    {"cyan", "Cyan factor, 0 to 1 for the slider's 0 to 100 % (0.5 leaves cyan as it is)"},
    {"magenta", "Magenta factor, 0 to 1 for the slider's 0 to 100 % (0.5 leaves magenta as it is)"},
    {"yellow", "Yellow factor, 0 to 1 for the slider's 0 to 100 % (0.5 leaves yellow as it is)"},
    {"left", "Left edge of the effect rectangle, a fraction of the frame's width"},
    {"right", "Right edge of the effect rectangle, a fraction of the frame's width"},
    {"top", "Top edge of the effect rectangle, a fraction of the frame's height"},
    {"bottom", "Bottom edge of the effect rectangle, a fraction of the frame's height"},
    {"fade in", "Seconds over which the effect fades in at the clip's start"},
    {"fade out", "Seconds over which the effect fades out at the clip's end"},
    {"duration", "The clip's duration in seconds, for the fade out; 0 turns the fades off"},
};

// The saved settings are read through the platform's resource files, whose
// resource chain is one per process: instances made at the same time take
// turns.
std::mutex& prefsMutex() {
    static std::mutex m;
    return m;
}

int16_t sliderFromParam(double value) {
    const double steps = std::round(value * 100.0);
    return int16_t(std::clamp(steps, -32768.0, 32767.0));
}

// One edge of the effect rectangle on a frame of size pixels: the fraction
// truncated as the bundle does it, but held to the frame, so that a
// fraction far outside 0..1 reaches past the frame's edge instead of
// wrapping round through the bundle's 16-bit rectangle.
int16_t edgeOnFrame(int size, double fraction) {
    const double offset = std::trunc(size * fraction);
    if (std::isnan(offset)) return 0;
    return int16_t(std::clamp(offset, 0.0, double(size)));
}

Rect effectRectOnFrame(const relRect& theRel, int width, int height) {
    Rect r;
    r.left = edgeOnFrame(width, theRel.left);
    r.right = edgeOnFrame(width, theRel.right);
    r.top = edgeOnFrame(height, theRel.top);
    r.bottom = edgeOnFrame(height, theRel.bottom);
    return r;
}

}  // namespace

const FilterParamInfo& ParamInfo(int index) { return kParams[index]; }

FilterInstance* NewFilterInstance(unsigned width, unsigned height) {
    if (width == 0 || height == 0 || width > 32767 || height > 32767) return nullptr;
    auto* theInstance = new (std::nothrow) FilterInstance;
    if (!theInstance) return nullptr;
    theInstance->width = int(width);
    theInstance->height = int(height);
    ResetConfig(&theInstance->config, true);
    {
        const std::lock_guard<std::mutex> turn(prefsMutex());
        ReadConfig(&theInstance->config);  // a missing or rejected record keeps the defaults
    }
    return theInstance;
}

void SetFilterParam(FilterInstance& theInstance, int index, double value) {
    if (std::isnan(value)) return;
    pluginDataRec& c = theInstance.config;
    switch (index) {
        case kParamCyan: c.sliders[1] = sliderFromParam(value); break;
        case kParamMagenta: c.sliders[2] = sliderFromParam(value); break;
        case kParamYellow: c.sliders[3] = sliderFromParam(value); break;
        case kParamLeft: c.startRel.left = value; break;
        case kParamRight: c.startRel.right = value; break;
        case kParamTop: c.startRel.top = value; break;
        case kParamBottom: c.startRel.bottom = value; break;
        case kParamFadeIn: theInstance.fadeIn = value; break;
        case kParamFadeOut: theInstance.fadeOut = value; break;
        case kParamDuration: theInstance.duration = value; break;
        default: break;
    }
}

double GetFilterParam(const FilterInstance& theInstance, int index) {
    const pluginDataRec& c = theInstance.config;
    switch (index) {
        case kParamCyan: return c.sliders[1] / 100.0;
        case kParamMagenta: return c.sliders[2] / 100.0;
        case kParamYellow: return c.sliders[3] / 100.0;
        case kParamLeft: return c.startRel.left;
        case kParamRight: return c.startRel.right;
        case kParamTop: return c.startRel.top;
        case kParamBottom: return c.startRel.bottom;
        case kParamFadeIn: return theInstance.fadeIn;
        case kParamFadeOut: return theInstance.fadeOut;
        case kParamDuration: return theInstance.duration;
        default: return 0;
    }
}

void RenderFilterFrame(FilterInstance& theInstance, double t, const uint32_t* inFrame,
                       uint32_t* outFrame) {
    SayOnceWhenUnchanged(theInstance.saidUnchanged, theInstance.config, "zorvane (frei0r)");
    const int w = theInstance.width, h = theInstance.height;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    const int16_t opacity =
        FadeOpacityAtTime(t, theInstance.fadeIn, theInstance.fadeOut, theInstance.duration);

    // A fade blends the unprocessed frame back, so a frame done in place
    // keeps a copy of it first.
    const uint32_t* unprocessed = inFrame;
    if (opacity != cNoBlend && opacity != 0 && inFrame == outFrame) {
        theInstance.inputCopy.assign(inFrame, inFrame + size_t(w) * size_t(h));
        unprocessed = theInstance.inputCopy.data();
    }

    const Rect active = effectRectOnFrame(theInstance.config.startRel, w, h);
    CMYTables tables;
    BuildCMYTables(SliderFactorPercent(theInstance.config, 1),
                   SliderFactorPercent(theInstance.config, 2),
                   SliderFactorPercent(theInstance.config, 3), tables);
    PixelCMYRows(reinterpret_cast<const uint8_t*>(inFrame), w * 4,
                 reinterpret_cast<uint8_t*>(outFrame), w * 4, h, w, active, tables, true,
                 kPixelOrderBGRA);

    // The bundle's host blends the unprocessed frame over the result with
    // this weight; its law works byte by byte, whatever the pixel order.
    if (opacity != cNoBlend)
        BlendBytes(reinterpret_cast<const uint8_t*>(unprocessed),
                   reinterpret_cast<uint8_t*>(outFrame), bytes, opacity);
}
