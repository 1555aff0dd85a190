// dlgUtils.h - the settings window's shared workspace and the access to the
// effect rectangle that the window edits.
#ifndef ZOR_DLGUTILS_H
#define ZOR_DLGUTILS_H

#include "../effect/PluginDefines.h"
#include "HYPlugin.h"
#include "platform/QuickDraw.h"
#include "platform/ToolkitTypes.h"

struct pluginWorkSpace {
    pluginDataPtr theConfig;      // the live configuration the window edits
    HYPluginParams* iMovieParams; // the click's parameter block, to fetch frames
    GWorldPtr sourceClip;         // the unprocessed frame shown
    GWorldPtr theFXClip;          // the processed preview frame
    int32_t currFrameIndex;
    int32_t minFrameIndex;        // host frame number of index 0
    int32_t maxFrameIndex;
    int16_t activeRel;            // 1 start rectangle, 2 end rectangle
    ControlRef theFrameCtrl;
    ControlRef sliders[cNumSliders + 1];
    ControlRef clipSlider;
    ControlRef colors[cNumColors + 1];
    WindowRef theWindow;
};

extern pluginWorkSpace gConfigWorkSpace;

// The window that DoConfig opened, and how its modal loop ended (-1 running,
// 1 OK, 2 Cancel, 0 video format changed).
extern WindowRef lgTheWindow;
extern int16_t lgItemHit;

// The rectangle being edited: always startRel, one rectangle being in use.
relRect GetCurrentRel();
void PutCurrentRel(const relRect& theRel);

#endif
