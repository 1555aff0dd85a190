// PluginDefines.h - the effect's records and constants.
#ifndef ZOR_PLUGINDEFINES_H
#define ZOR_PLUGINDEFINES_H

#include "platform/CGImage.h"
#include "platform/Types.h"

// A rectangle in fractions of a frame: (0, 1, 0, 1) is the whole frame.
// Fractions are not clamped. Note the order: left, right, top, bottom.
struct relRect {
    double left;
    double right;
    double top;
    double bottom;
};

// Slots are numbered from 1, as the settings window numbers its controls;
// element 0 of each array is unused.
constexpr int cNumSliders = 6;
constexpr int cNumColors = 6;

// Every setting of the effect. One global instance, one copy per render.
struct pluginDataRec {
    relRect startRel;  // the effect rectangle
    relRect endRel;    // kept and saved, otherwise unused
    int16_t sliders[cNumSliders + 1];
    RGBColor colors[cNumColors + 1];
    RGBColor frameStartColor;  // outline of the effect rectangle in the window
    RGBColor frameEndColor;
    int16_t mediaType;  // 1 NTSC, 2 PAL, 3 HD
    Boolean sync;
    Boolean outside;
    Boolean clipActive;
    CGImageRef theOriginalImage;
    CGImageRef theRendered;  // a record that holds one owns one reference
    Boolean keepProps;
};
typedef pluginDataRec* pluginDataPtr;

// The sliders' rule: slider 1 (cyan) + 50, sliders 2 and 3 (magenta and
// yellow) x 2 give the effect's three factors in per cent. The sums and
// products are 16-bit signed, as the sliders are.
inline int16_t SliderFactorPercent(const pluginDataRec& theConfig, int theSlider) {
    const int16_t theValue = theConfig.sliders[theSlider];
    return theSlider == 1 ? int16_t(theValue + 50) : int16_t(theValue * 2);
}

// Video formats.
constexpr int16_t cMediaNTSC = 1;
constexpr int16_t cMediaPAL = 2;
constexpr int16_t cMediaHD = 3;

// Which of the configuration's parameters this effect uses.
constexpr Boolean cUsesSlider1 = 1, cUsesSlider2 = 1, cUsesSlider3 = 1;
constexpr Boolean cUsesSlider4 = 0, cUsesSlider5 = 0, cUsesSlider6 = 0;
constexpr Boolean cUsesSlider[cNumSliders + 1] = {
    0, cUsesSlider1, cUsesSlider2, cUsesSlider3, cUsesSlider4, cUsesSlider5, cUsesSlider6};
constexpr Boolean cUsesColor1 = 0, cUsesColor2 = 0, cUsesColor3 = 0;
constexpr Boolean cUsesColor4 = 0, cUsesColor5 = 0, cUsesColor6 = 0;
constexpr Boolean cUsesColor[cNumColors + 1] = {0,           cUsesColor1, cUsesColor2, cUsesColor3,
                                                cUsesColor4, cUsesColor5, cUsesColor6};
constexpr int cUsedNumberOfRects = 1;

// Default slider value of the live slots: every factor 1.0.
constexpr int16_t cDefaultSliderValue = 50;

// The plug-in's identity. The bundle identifier comes from the build, which
// writes the same value into the bundle's Info property list.
#ifndef ZOR_BUNDLE_ID
#define ZOR_BUNDLE_ID "net.kelzo.zorvane"
#endif
constexpr const char* cPluginBundleID = ZOR_BUNDLE_ID;
constexpr const char* cPluginShortName = "zor";
constexpr const char* cPluginDisplayName = "Zorvane";
constexpr const char* cProductCode = "kelzo-";
// The version comes from the build's project version (the same one the
// bundle's Info property list carries), followed by the processor family.
#ifndef ZOR_VERSION
#define ZOR_VERSION "3.0.0"
#endif
#if defined(__powerpc__) || defined(__ppc__)
#define ZOR_BUILD_PROCESSOR "PPC Universal"
#else
#define ZOR_BUILD_PROCESSOR "i386 Universal"
#endif
constexpr const char* cPlugVersion = ZOR_VERSION " (" ZOR_BUILD_PROCESSOR ")";

#endif
