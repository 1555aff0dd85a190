// settingsSave.h - OK's save of the settings, and the alert that tells the
// user, over the window, when the preferences file could not take them.
#ifndef ZOR_SETTINGSSAVE_H
#define ZOR_SETTINGSSAVE_H

#include <string>

#include "../effect/PluginDefines.h"
#include "platform/Types.h"

// Saves theConfig into the preferences file. When that fails, a caution
// alert says so, names the file and why, and false comes back; the file
// keeps what it held and the live configuration keeps the edits.
Boolean SaveSettingsOrAlert(pluginDataPtr theConfig);

// Why a save into the preferences file failed, in words, for theError the
// resource manager was left with (the file's own state is looked at too).
std::string SaveFailureReason(OSErr theError);

#endif
