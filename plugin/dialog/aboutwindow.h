// aboutwindow.h - the about window: the plug-in's name and version, over
// the settings window, until one of its buttons closes it.
#ifndef ZOR_ABOUTWINDOW_H
#define ZOR_ABOUTWINDOW_H

#include "platform/Toolkit.h"

// Opens, runs and disposes of the about window.
void ShowAbout();
OSStatus AboutDialogHandler(EventHandlerCallRef nextHandler, EventRef theEvent, void* userData);

// "Version 3.0.0 (i386 Universal)".
void AboutVersionText(Str255 theText);

#endif
