// prefsloader.cpp - the saved configuration (not stored yet: nothing is
// read or written until the resource manager exists).
#include "prefsloader.h"

void EnsurePrefsFile() {}
Boolean SaveConfig(pluginDataPtr) { return false; }
Boolean ReadConfig(pluginDataPtr) { return false; }
