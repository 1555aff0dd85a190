// DataHandling.cpp - the configuration's defaults and its start-up.
#include "DataHandling.h"

#include "../prefs/prefsloader.h"
#include "../support/commonprocs.h"
#include "relrects.h"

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

void InitPluginData(pluginDataPtr theConfig) {
    Assert(theConfig, "Nil theConfig on InitPluginData");
    ResetConfig(theConfig, true);
    // The saved settings replace the defaults, and what is now in effect is
    // written straight back, so a missing or rejected record is replaced.
    // The lock keeps another process's change from landing between the read
    // and the write-back, where the write-back would undo it.
    const PrefsFileLock lock;
    EnsurePrefsFile();
    ReadConfig(theConfig);
    SaveConfig(theConfig);
}
