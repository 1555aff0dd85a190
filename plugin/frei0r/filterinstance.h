// filterinstance.h - one instance of the frei0r filter: its parameters,
// which start as the saved settings, and the frame it makes from them.
#ifndef ZOR_FREI0R_FILTERINSTANCE_H
#define ZOR_FREI0R_FILTERINSTANCE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "bandpool.h"

#include "effect/PluginDefines.h"
#include "timeunit.h"

// The parameters in the order a host numbers them (FFmpeg's filter_params
// reach them by position).
enum FilterParam : int {
    kParamCyan,
    kParamMagenta,
    kParamYellow,
    kParamLeft,
    kParamRight,
    kParamTop,
    kParamBottom,
    kParamFadeIn,
    kParamFadeOut,
    kParamDuration,
    kParamAmount,
    kParamTimeUnit,
    kParamCount
};

struct FilterParamInfo {
    const char* name;
    const char* explanation;
};
const FilterParamInfo& ParamInfo(int index);  // index in 0..kParamCount-1

// A fade or the duration as a parameter: seconds / kSecondsPerFadeUnit, so
// that 0..1 reaches 10000 seconds and a decimal number of seconds stays a
// decimal; a value above 1 (which only FFmpeg and melt pass) is seconds as
// it is, as the parameters were once given.
constexpr double kSecondsPerFadeUnit = 10000;
double SecondsFromFadeParam(double value);

struct FilterInstance {
    int width = 0, height = 0;
    pluginDataRec config{};                        // sliders 1 to 3 and startRel are parameters
    double fadeIn = 0, fadeOut = 0, duration = 0;  // seconds; duration 0: no fades
    double amount = 1;                             // 0..1: how much of the effect shows
    TimeUnit timeUnit = TimeUnit::automatic;       // the parameter
    TimeUnit callerUnit = TimeUnit::automatic;     // the automatic choice, at the first frame
    std::unique_ptr<BandPool> pool;                // made at the first frame large enough
    std::vector<std::vector<uint8_t>> scratch;     // one per band, for a fade done in place
    std::atomic<bool> saidUnchanged{false};        // "leaves every frame as it is", once
};

// A new instance for frames of width x height with the saved settings (read
// only; without a saved configuration the defaults, which change nothing),
// or nullptr for a size the effect cannot address (above 32767 pixels).
FilterInstance* NewFilterInstance(unsigned width, unsigned height);

// Sliders go as 0..1 for 0..100 (rounded to whole steps, as the settings
// window has them; values outside 0..1 act as given), the rectangle's
// fractions and amount held to 0..1 (an edge outside the frame acts as the
// frame's edge), the fades and the duration by SecondsFromFadeParam. A
// value that is not a number changes nothing. Every value reads back within
// 0..1, as frei0r asks, so hosts that hold parameters to it (GStreamer,
// Kdenlive) take the defaults as they are.
void SetFilterParam(FilterInstance& theInstance, int index, double value);
double GetFilterParam(const FilterInstance& theInstance, int index);

// The effect of inFrame into outFrame (width x height pixels, bytes blue,
// green, red, alpha, rows width x 4 bytes apart; the two may be the same),
// then the fade blend at t seconds from the clip's start, scaled by amount.
// Large frames are split into bands of rows on the instance's own threads.
// Touches nothing shared: instances may render on threads of their own.
void RenderFilterFrame(FilterInstance& theInstance, double t, const uint32_t* inFrame,
                       uint32_t* outFrame);

#endif
