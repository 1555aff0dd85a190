// startupconfig.h - the configuration's start-up: its defaults, then the
// saved settings read back and written again. It lives above both the
// effect core and the settings file, which it joins.
#ifndef ZOR_STARTUPCONFIG_H
#define ZOR_STARTUPCONFIG_H

#include "../effect/PluginDefines.h"

// Defaults, then the saved configuration read back and written again.
void InitPluginData(pluginDataPtr theConfig);

#endif
