// filterinstance.h - one instance of the frei0r filter: its parameters,
// which start as the saved settings, and the frame it makes from them.
#ifndef ZOR_FREI0R_FILTERINSTANCE_H
#define ZOR_FREI0R_FILTERINSTANCE_H

#include <atomic>
#include <cstdint>
#include <vector>

#include "effect/PluginDefines.h"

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
    kParamCount
};

struct FilterParamInfo {
    const char* name;
    const char* explanation;
};
const FilterParamInfo& ParamInfo(int index);  // index in 0..kParamCount-1

struct FilterInstance {
    int width = 0, height = 0;
    pluginDataRec config{};                        // sliders 1 to 3 and startRel are parameters
    double fadeIn = 0, fadeOut = 0, duration = 0;  // seconds; duration 0: no fades
    double secondsPerHostUnit = 0;                 // found at the first frame
    std::vector<uint32_t> inputCopy;               // for a fade done in place
    std::atomic<bool> saidUnchanged{false};        // "leaves every frame as it is", once
};

// A new instance for frames of width x height with the saved settings (read
// only; without a saved configuration the defaults, which change nothing),
// or nullptr for a size the effect cannot address (above 32767 pixels).
FilterInstance* NewFilterInstance(unsigned width, unsigned height);

// Sliders go as 0..1 for 0..100 (rounded to whole steps, as the settings
// window has them), fractions and seconds as they are. A value that is not
// a number changes nothing.
void SetFilterParam(FilterInstance& theInstance, int index, double value);
double GetFilterParam(const FilterInstance& theInstance, int index);

// The effect of inFrame into outFrame (width x height pixels, bytes blue,
// green, red, alpha, rows width x 4 bytes apart; the two may be the same),
// then the fade blend at t seconds from the clip's start. Touches nothing
// shared: instances may render on threads of their own.
void RenderFilterFrame(FilterInstance& theInstance, double t, const uint32_t* inFrame,
                       uint32_t* outFrame);

#endif
