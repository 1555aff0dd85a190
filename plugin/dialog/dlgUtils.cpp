// dlgUtils.cpp - the settings window's workspace and what its custom
// control classes share.
#include "dlgUtils.h"

#include <string>

#include "../effect/callpixelfx.h"
#include "platform/Alerts.h"

// Ties the settings window's controls and handlers to one shared workspace and holds the plumbing
// of the custom control classes. The workspace pointer is stored as the window's reference
// constant, so a handler that knows only a control goes from the control to its window and from
// there to the workspace. The rectangle accessors and the preview render work on the configuration
// that the workspace points to. For the control classes, registration and its undoing come as a
// pair on one DialogControlClass, and small helpers read and answer the parameters of their
// events.
void AttachWorkSpace(WindowRef theWindow, pluginWorkSpace* theWorkSpace) {
    SetWRefCon(theWindow, theWorkSpace);
}

pluginWorkSpace* WindowWorkSpace(WindowRef theWindow) {
    return static_cast<pluginWorkSpace*>(GetWRefCon(theWindow));
}

pluginWorkSpace* ControlWorkSpace(ControlRef theControl) {
    // A nil control gives nil without asking for its owner; the slider actions take nil as a sign
    // to do nothing.
    return theControl ? WindowWorkSpace(GetControlOwner(theControl)) : nullptr;
}

relRect GetCurrentRel(const pluginWorkSpace& theWorkSpace) {
    // Returns a copy, so an edit takes effect only once it is handed back through PutCurrentRel.
    return theWorkSpace.theConfig->startRel;
}

void PutCurrentRel(pluginWorkSpace& theWorkSpace, const relRect& theRel) {
    theWorkSpace.theConfig->startRel = theRel;
}

void CallWorkSpaceEffect(const pluginWorkSpace& theWorkSpace) {
    // Everything comes from the workspace, so a caller stores a new currFrameIndex or setting
    // before calling this.
    CallPixelEffect(theWorkSpace.sourceClip, theWorkSpace.theFXClip, theWorkSpace.theConfig,
                    theWorkSpace.currFrameIndex, theWorkSpace.maxFrameIndex);
}

void ShowCautionAlert(const char* theMessage, const std::string& theExplanation) {
    CFStringRef message =
        CFStringCreateWithCString(kCFAllocatorDefault, theMessage, kCFStringEncodingUTF8);
    CFStringRef explanation = CFStringCreateWithCString(kCFAllocatorDefault, theExplanation.c_str(),
                                                        kCFStringEncodingUTF8);
    DialogRef theAlert = nullptr;
    if (CreateStandardAlert(kAlertCautionAlert, message, explanation, nullptr, &theAlert) == noErr)
        RunStandardAlert(theAlert, nullptr, nullptr);
    // Creating a string gives nil when the text is not valid UTF-8, and CFRelease must not be
    // given nil.
    if (message) CFRelease(message);
    if (explanation) CFRelease(explanation);
}

CFStringRef CopyControlClassID(const char* theSuffix) {
    std::string theID = cPluginBundleID;
    // Only the last component is replaced: "a.b.c" with ".clip" becomes "a.b.clip". An identifier
    // without a dot is kept whole and the suffix is added to it.
    const size_t lastDot = theID.rfind('.');
    if (lastDot != std::string::npos) theID.erase(lastDot);
    theID += theSuffix;
    return CFStringCreateWithCString(kCFAllocatorDefault, theID.c_str(), kCFStringEncodingUTF8);
}

void RegisterDialogControlClass(DialogControlClass& theClass, const char* theSuffix,
                                const uint32_t* theKinds, ItemCount theCount,
                                EventHandlerProcPtr theHandler) {
    EventTypeSpec theEvents[8];
    // Keeps the copy within theEvents; kinds after the eighth are not registered.
    if (theCount > 8) theCount = 8;
    for (ItemCount i = 0; i < theCount; ++i) theEvents[i] = {kEventClassControl, theKinds[i]};
    // Kept in theClass because the handler must last as long as the registration, until
    // UnregisterDialogControlClass disposes of it.
    theClass.handler = NewEventHandlerUPP(theHandler);
    CFStringRef theID = CopyControlClassID(theSuffix);
    RegisterToolboxObjectClass(theID, nullptr, theCount, theEvents, theClass.handler, nullptr,
                               &theClass.classRef);
    CFRelease(theID);
}

void UnregisterDialogControlClass(DialogControlClass& theClass) {
    // The class goes first, since it still refers to the handler. Clearing both fields makes a
    // second call do nothing.
    if (theClass.classRef) UnregisterToolboxObjectClass(theClass.classRef);
    theClass.classRef = nullptr;
    if (theClass.handler) DisposeEventHandlerUPP(theClass.handler);
    theClass.handler = nullptr;
}

ControlRef EventControl(EventRef theEvent) {
    ControlRef theControl = nullptr;
    GetEventParameter(theEvent, kEventParamDirectObject, typeControlRef, nullptr, sizeof theControl,
                      nullptr, &theControl);
    return theControl;
}

Point EventMouseLocation(EventRef theEvent) {
    Point theLoc{0, 0};
    GetEventParameter(theEvent, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof theLoc,
                      nullptr, &theLoc);
    return theLoc;
}

UInt32 EventKeyModifiers(EventRef theEvent) {
    UInt32 theModifiers = 0;
    GetEventParameter(theEvent, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof theModifiers,
                      nullptr, &theModifiers);
    return theModifiers;
}

void SetEventControlPart(EventRef theEvent, ControlPartCode thePart) {
    SetEventParameter(theEvent, kEventParamControlPart, typeControlPartCode, sizeof thePart,
                      &thePart);
}

void AnswerHitTestInBounds(ControlRef theControl, EventRef theEvent) {
    Rect bounds;
    GetControlBounds(theControl, &bounds);
    const Point theMouse = EventMouseLocation(theEvent);
    // PtInRect counts the left and top edges as inside but not the right and bottom ones: with
    // bounds from 10 to 30, x = 10 hits and x = 30 misses.
    SetEventControlPart(theEvent, PtInRect(theMouse, &bounds) ? 1 : 0);
}

Boolean IsControlDimmed(ControlRef theControl) {
    const uint16_t theHilite = GetControlHilite(theControl);
    return theHilite == kControlInactivePart || theHilite == kControlDisabledPart;
}
