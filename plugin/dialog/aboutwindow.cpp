// aboutwindow.cpp - the about window.
#include "aboutwindow.h"

#include "../effect/PluginDefines.h"
#include "../effect/gworldutils.h"
#include "../support/carbonmacros.h"
#include "../support/commonprocs.h"
#include "commandText.h"

namespace {

// Runs the about window modally. ShowAbout opens it, installs AboutDialogHandler for its commands,
// fills in the name and version, then waits in the modal loop until the handler ends it on one of
// two commands. The handler gets the window as its user data, and the window is disposed of only
// after the loop has returned.
WindowRef lgTheWindow = nullptr;
int16_t lgItemHit = -1;  // 1 closed by OK, 2 by Cancel; nothing reads it

}  // namespace

void AboutVersionText(Str255 theText) {
    PStrFromC(theText, "Version ");
    PStrAppendC(theText, cPlugVersion);
}

OSStatus AboutDialogHandler(EventHandlerCallRef, EventRef theEvent, void* userData) {
    // Stays this way for any other command, which tells the event system to offer the event to the
    // next handler.
    OSStatus theStatus = eventNotHandledErr;
    lgItemHit = -1;
    Str255 theText;
    EventCommandText(theEvent, theText);
    if (CommandIs(theText, "ok  ")) {
        lgItemHit = 1;
        QuitAppModalLoopForWindow(static_cast<WindowRef>(userData));
        theStatus = noErr;
    } else if (CommandIs(theText, "not!")) {
        lgItemHit = 2;
        QuitAppModalLoopForWindow(static_cast<WindowRef>(userData));
        theStatus = noErr;
    }
    return theStatus;
}

void ShowAbout() {
    SavedPort saved;
    lgTheWindow = OpenNibWindowFromCFBundle(cPluginBundleID, "about", "about");
    static const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};
    InstallEventHandler(GetWindowEventTarget(lgTheWindow), NewEventHandlerUPP(AboutDialogHandler),
                        1, kCommandEvents, lgTheWindow, nullptr);
    Str255 theText;
    // Both texts are set before ShowWindow, so its first drawing of the controls already has them.
    SimpleSetControlText(lgTheWindow, FourCC("Plug"), 1, PStr(cPluginDisplayName));
    AboutVersionText(theText);
    SimpleSetControlText(lgTheWindow, FourCC("Vers"), 1, theText);
    ShowWindow(lgTheWindow);
    SelectWindow(lgTheWindow);
    RunAppModalLoopForWindow(lgTheWindow);
    DisposeWindow(lgTheWindow);
    lgTheWindow = nullptr;
}
