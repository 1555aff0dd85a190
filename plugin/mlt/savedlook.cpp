// savedlook.cpp - the saved settings, read once per filter.
#include "savedlook.h"

#include <mutex>

#include "effect/DataHandling.h"
#include "prefs/prefsloader.h"

pluginDataRec ReadSavedLook() {
    // The platform's resource chain is one per process: filters made at the
    // same time take turns reading.
    static std::mutex turn;
    pluginDataRec theConfig{};
    ResetConfig(&theConfig, true);
    const std::lock_guard<std::mutex> lock(turn);
    ReadConfig(&theConfig);  // a missing or rejected record keeps the defaults
    return theConfig;
}
