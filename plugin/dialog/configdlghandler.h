// configdlghandler.h - the settings window: opening it for the video
// format, setting up its controls, running it modally, carrying out its
// commands, and what OK (save) and Cancel (restore) leave behind.
#ifndef ZOR_CONFIGDLGHANDLER_H
#define ZOR_CONFIGDLGHANDLER_H

#include "../effect/PluginDefines.h"
#include "dlgUtils.h"
#include "platform/Toolkit.h"

// Runs the settings window on theConfig until OK or Cancel; a change of
// video format reopens it in the new format's window on the same settings.
// Every window it opens carries theWorkSpace, which the custom button filled.
// OK saves the settings; false when that save failed (the user was told).
Boolean DoConfig(pluginDataPtr theConfig, pluginWorkSpace& theWorkSpace);
// Fills a freshly opened window (one with its workspace attached) from
// theConfig and renders the preview.
void SetupDialog(WindowRef theWindow, pluginDataPtr theConfig);
// The six colour boxes: their range and colours; all hidden, with captions.
void SetupColors(WindowRef theWindow, pluginDataPtr theConfig);
// The window's command handler; userData is the window. A window without a
// workspace gets no command carried out (-9874).
OSStatus TheDialogHandler(EventHandlerCallRef nextHandler, EventRef theEvent, void* userData);

// The nib window of a video format: "configNTSC", "configPAL", "configHD";
// any other value gets "configNTSC".
const char* ConfigWindowName(int16_t theMediaType);

#endif
