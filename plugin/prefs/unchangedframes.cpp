// unchangedframes.cpp - settings that change no pixel, and the words for it.
#include "unchangedframes.h"

#include <cstdio>

std::string UnchangedFramesReason(const pluginDataRec& theConfig) {
    const relRect& r = theConfig.startRel;
    // Written so that a NaN edge counts as empty too, as no pixel lies inside it.
    if (!(r.left < r.right) || !(r.top < r.bottom)) return "the effect rectangle is empty";
    for (int n = 1; n <= 3; ++n)
        if (SliderFactorPercent(theConfig, n) != 100) return "";
    return "the factors are all 100 %";
}

std::string UnchangedFramesNotice(const pluginDataRec& theConfig) {
    const std::string why = UnchangedFramesReason(theConfig);
    if (why.empty()) return "";
    return "the settings in effect leave every frame as it is (" + why +
           "); set them with 'hyhost configure' or 'zorprefs set'";
}

void SayOnceWhenUnchanged(std::atomic<bool>& said, const pluginDataRec& theConfig,
                          const char* who) {
    if (said.load(std::memory_order_relaxed)) return;
    const std::string notice = UnchangedFramesNotice(theConfig);
    if (notice.empty() || said.exchange(true)) return;
    std::fprintf(stderr, "%s: %s\n", who, notice.c_str());
}
