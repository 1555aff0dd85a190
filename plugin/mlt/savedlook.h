// savedlook.h - the plug-in's saved settings, which a filter with no
// properties set starts from. Only read: the file is never created, written
// or mended here.
#ifndef ZOR_MLT_SAVEDLOOK_H
#define ZOR_MLT_SAVEDLOOK_H

#include "effect/PluginDefines.h"

// The saved configuration, or the plug-in's defaults (which leave every
// frame as it is) without a readable one. Safe to call from several threads.
pluginDataRec ReadSavedLook();

#endif
