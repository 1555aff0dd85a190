// startupconfig.cpp - the configuration's start-up.
#include "startupconfig.h"

#include "../effect/DataHandling.h"
#include "../prefs/prefsloader.h"
#include "../support/commonprocs.h"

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
