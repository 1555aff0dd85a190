// prefsloader.h - the saved configuration in the preferences file.
#ifndef ZOR_PREFSLOADER_H
#define ZOR_PREFSLOADER_H

#include "../effect/PluginDefines.h"

// Creates the preferences file when it does not exist.
void EnsurePrefsFile();
// Writes the configuration into / reads it from the preferences file.
Boolean SaveConfig(pluginDataPtr theConfig);
Boolean ReadConfig(pluginDataPtr theConfig);

#endif
