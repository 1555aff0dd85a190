// basicfx_info.cpp - the filter's description: its type, flags, figures,
// three sliders and the texts from the bundle's string lists.
#include <cstring>

#include "basicfx.h"
#include "platform/Resources.h"

namespace {

constexpr int16_t cSliderCaptionsList = 128;
constexpr int16_t cSliderEndCaptionsList = 129;
constexpr int16_t cButtonTitleList = 130;
constexpr int16_t cGroupList = 17000;
constexpr int cHostSliders = 3;
constexpr int32_t cBaseMemoryNeeded = 50000;
constexpr uint32_t cInfoFlags = 0x0380;
constexpr uint32_t cParamInfoFlags = 0x1000;

// An entry longer than the host's field is cut to fit, with its zero.
template <size_t N>
void CopyIndString(char (&theField)[N], int16_t theList, int16_t theEntry) {
    Str255 text;
    GetIndString(text, theList, theEntry);
    const size_t length = text[0] < N - 1 ? text[0] : N - 1;
    std::memcpy(theField, text + 1, length);
    theField[length] = 0;
}

// The three records the description is written into; a host that passes
// one of them nil gets kPluginBadParams, and nothing is written.
bool HasDescriptionRecords(const HYPluginParams* params) {
    return params && params->getInfo && params->getInfo2 && params->getInfo3;
}

}  // namespace

void SetFilterParamInfo(int16_t, HYPluginParams* params) {
    if (!HasDescriptionRecords(params)) return;
    HYPluginGetInfo* info = params->getInfo;
    HY2PluginGetInfo* info2 = params->getInfo2;
    info->takeFromClipBefore = 0;
    info->takeFromClipAfter = info2->selectedFrames;
    info->framesToBeRendered = info2->selectedFrames;
    for (int n = 0; n < cHostSliders; ++n) {
        HYPluginFilterSliderInfo& slider = info2->filterSliders[n];
        slider.defaultValue = 0.5f;
        CopyIndString(slider.label, cSliderCaptionsList, int16_t(n + 1));
        CopyIndString(slider.minLabel, cSliderEndCaptionsList, int16_t(2 * n + 1));
        CopyIndString(slider.maxLabel, cSliderEndCaptionsList, int16_t(2 * n + 2));
    }
    info->pluginFlags |= cParamInfoFlags;
    CopyIndString(params->getInfo3->buttonTitle, cButtonTitleList, 1);
    CopyIndString(info2->group, cGroupList, 1);
}

HYPluginResult EffectGetInfo(int16_t which, HYPluginParams* params) {
    if (!HasDescriptionRecords(params)) return kPluginBadParams;
    HYPluginGetInfo* info = params->getInfo;
    info->pluginType = kPluginFilterType;
    info->framesToBeRendered = 0;
    info->takeFromClipBefore = 0;
    info->takeFromClipAfter = 0;
    info->minSpeedFrames = 0;
    info->maxSpeedFrames = 0;
    info->mustTakeFromSingleClips = false;
    info->pluginFlags |= cInfoFlags;
    params->getInfo2->baseMemoryNeeded = cBaseMemoryNeeded;
    SetFilterParamInfo(which, params);
    return kPluginOK;
}
