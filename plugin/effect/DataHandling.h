// DataHandling.h - the configuration's defaults. Reading and writing the
// saved settings at start-up is the plug-in's (host/startupconfig.h).
#ifndef ZOR_DATAHANDLING_H
#define ZOR_DATAHANDLING_H

#include "PluginDefines.h"

// Every setting back to its default; with fullInit also both image
// references to nil (without releasing them).
void ResetConfig(pluginDataPtr theConfig, Boolean fullInit);

#endif
