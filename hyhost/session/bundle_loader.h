// bundle_loader.h - finding and loading the plug-in bundle.
#ifndef HYHOST_BUNDLE_LOADER_H
#define HYHOST_BUNDLE_LOADER_H

#include <string>

#include "HYPlugin.h"

// Zorvane.bundle in the directory of the hyhost executable, else in
// ../lib/zorvane/ of it (an installed hyhost).
std::string DefaultBundlePath();
// Loads the bundle as HYLoadPluginBundle does and finds its "main";
// nil with the reason in error.
HYPluginEntryProc LoadPluginEntry(const std::string& bundlePath, std::string& error);

#endif
