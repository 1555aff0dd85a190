// DataHandling.cpp - the configuration's defaults.
#include "DataHandling.h"

#include "relrects.h"
#include "support/geometry.h"

void ResetConfig(pluginDataPtr theConfig, Boolean fullInit) {
    InitRelRect(theConfig->startRel);
    InitRelRect(theConfig->endRel);
    for (int n = 1; n <= cNumColors; ++n) theConfig->colors[n] = SetRGBColor(0, 0, 0);
    for (int n = 1; n <= cNumSliders; ++n) theConfig->sliders[n] = n <= 3 ? cDefaultSliderValue : 0;
    theConfig->frameStartColor = SetRGBColor(-1, 0, 0);  // red
    theConfig->mediaType = cMediaNTSC;
    theConfig->keepProps = false;
    if (fullInit) {
        theConfig->theOriginalImage = nullptr;
        theConfig->theRendered = nullptr;
    }
    theConfig->sync = false;
    theConfig->outside = true;
    theConfig->clipActive = false;
}
