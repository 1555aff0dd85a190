// filterinstance.cpp - the frei0r filter's instance over the effect core.
#include "filterinstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "bgraband.h"
#include "effect/DataHandling.h"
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
    {"fade in",
     "Time over which the effect fades in at the clip's start: seconds / 10000 (0.0001 is one "
     "second); above 1, seconds"},
    {"fade out",
     "Time over which the effect fades out at the clip's end: seconds / 10000; above 1, seconds"},
    {"duration",
     "The clip's duration, for the fade out: seconds / 10000; above 1, seconds; 0 turns the fades "
     "off"},
    {"amount", "How much of the effect shows, 0 to 1, on top of the fades"},
    {"time unit",
     "The unit of the host's frame times: 0 automatic (milliseconds from FFmpeg's libavfilter, "
     "else seconds), 0.5 seconds, 1 milliseconds"},
};

// Frames below this many pixels are done on the calling thread alone; a
// few threads at most, since the frame's bytes soon fill the memory's
// bandwidth.
constexpr size_t kThreadedPixels = size_t(640) * 360;
constexpr int kMaxThreads = 4;

// The saved settings are read through the platform's resource files, whose
// resource chain is one per process: instances made at the same time take
// turns.
std::mutex& prefsMutex() {
    // Being local, it is constructed at the first call, and the language makes that construction
    // thread-safe.
    static std::mutex m;
    return m;
}

// Rounds because products fall just short: 0.29 * 100 is slightly below 29 and would truncate to
// 28. The clamp keeps the cast within int16_t, not within 0 to 100, so 2.0 is stored as 200.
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

double unitInterval(double value) { return std::clamp(value, 0.0, 1.0); }

Rect effectRectOnFrame(const relRect& theRel, int width, int height) {
    Rect r;
    r.left = edgeOnFrame(width, theRel.left);
    r.right = edgeOnFrame(width, theRel.right);
    r.top = edgeOnFrame(height, theRel.top);
    r.bottom = edgeOnFrame(height, theRel.bottom);
    return r;
}

}  // namespace

// Does no range check; f0r_get_param_info tests the index before calling.
const FilterParamInfo& ParamInfo(int index) { return kParams[index]; }

double SecondsFromFadeParam(double value) {
    return value > 1 ? value : value * kSecondsPerFadeUnit;
}

// The caller owns the result and frees it with delete, as f0r_destruct does. A null return also
// covers failed allocation.
FilterInstance* NewFilterInstance(unsigned width, unsigned height) {
    // Rect coordinates are handled as int16_t, so a larger side would not survive the casts in
    // RenderFilterFrame.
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
        case kParamLeft: c.startRel.left = unitInterval(value); break;
        case kParamRight: c.startRel.right = unitInterval(value); break;
        case kParamTop: c.startRel.top = unitInterval(value); break;
        case kParamBottom: c.startRel.bottom = unitInterval(value); break;
        case kParamFadeIn: theInstance.fadeIn = SecondsFromFadeParam(value); break;
        case kParamFadeOut: theInstance.fadeOut = SecondsFromFadeParam(value); break;
        case kParamDuration: theInstance.duration = SecondsFromFadeParam(value); break;
        case kParamAmount: theInstance.amount = unitInterval(value); break;
        case kParamTimeUnit: theInstance.timeUnit = TimeUnitFromParam(value); break;
        default: break;
    }
}

namespace {

double paramValue(const FilterInstance& theInstance, int index) {
    const pluginDataRec& c = theInstance.config;
    switch (index) {
        case kParamCyan: return c.sliders[1] / 100.0;
        case kParamMagenta: return c.sliders[2] / 100.0;
        case kParamYellow: return c.sliders[3] / 100.0;
        case kParamLeft: return c.startRel.left;
        case kParamRight: return c.startRel.right;
        case kParamTop: return c.startRel.top;
        case kParamBottom: return c.startRel.bottom;
        case kParamFadeIn: return theInstance.fadeIn / kSecondsPerFadeUnit;
        case kParamFadeOut: return theInstance.fadeOut / kSecondsPerFadeUnit;
        case kParamDuration: return theInstance.duration / kSecondsPerFadeUnit;
        case kParamAmount: return theInstance.amount;
        case kParamTimeUnit: return ParamFromTimeUnit(theInstance.timeUnit);
        default: return 0;
    }
}

// The weight of the unprocessed frame: the fade's, with amount scaling how
// much of the effect shows as the fade's own weight does.
int16_t opacityAt(const FilterInstance& theInstance, double t) {
    const double shown =
        FadeShownAtTime(t, theInstance.fadeIn, theInstance.fadeOut, theInstance.duration);
    if (theInstance.amount >= 1) return shown < 1 ? FadeOpacityForPercent(shown) : cNoBlend;
    return FadeOpacityForPercent(std::fmin(shown, 1.0) * theInstance.amount);
}

}  // namespace

double GetFilterParam(const FilterInstance& theInstance, int index) {
    // A saved file may hold sliders or edges outside 0..1.
    return unitInterval(paramValue(theInstance, index));
}

void RenderFilterFrame(FilterInstance& theInstance, double t, const uint32_t* inFrame,
                       uint32_t* outFrame) {
    SayOnceWhenUnchanged(theInstance.saidUnchanged, theInstance.config, "zorvane (frei0r)");
    const int w = theInstance.width, h = theInstance.height;
    const int16_t opacity = opacityAt(theInstance, t);
    const Rect active = effectRectOnFrame(theInstance.config.startRel, w, h);
    CMYTables tables;
    BuildBGRATables(SliderFactorPercent(theInstance.config, 1),
                    SliderFactorPercent(theInstance.config, 2),
                    SliderFactorPercent(theInstance.config, 3), tables);
    const BGRAFrames frames{reinterpret_cast<const uint8_t*>(inFrame),
                            reinterpret_cast<uint8_t*>(outFrame), w, h};

    if (!theInstance.pool && size_t(w) * size_t(h) >= kThreadedPixels) {
        const int threads = std::min(UsableCPUs(), kMaxThreads);
        if (threads > 1) theInstance.pool = std::make_unique<BandPool>(threads - 1);
    }
    const int bands = theInstance.pool ? std::min(theInstance.pool->Threads(), h) : 1;
    if (int(theInstance.scratch.size()) < bands) theInstance.scratch.resize(size_t(bands));
    // The bands split the frame's rows evenly; each is the whole frame's
    // work on its rows, so the bytes are the same with any count.
    const std::function<void(int)> band = [&](int b) {
        RenderBGRABand(frames, int(int64_t(h) * b / bands), int(int64_t(h) * (b + 1) / bands),
                       active, tables, opacity, theInstance.scratch[size_t(b)]);
    };
    if (theInstance.pool)
        theInstance.pool->Run(bands, band);
    else
        band(0);
}
