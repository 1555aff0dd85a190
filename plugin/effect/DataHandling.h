// DataHandling.h - the configuration's defaults and its start-up.
#ifndef ZOR_DATAHANDLING_H
#define ZOR_DATAHANDLING_H

#include "PluginDefines.h"

// Every setting back to its default; with fullInit also both image
// references to nil (without releasing them).
void ResetConfig(pluginDataPtr theConfig, Boolean fullInit);
// Defaults, then the saved configuration read back and written again.
void InitPluginData(pluginDataPtr theConfig);

#endif
