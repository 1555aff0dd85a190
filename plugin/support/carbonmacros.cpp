// carbonmacros.cpp - window and control helpers.
#include "support/carbonmacros.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/CoreFoundation.h"
#include "support/commonprocs.h"

namespace {

// The plug-in's short name: the nib the settings window lives in.
const char* const cDefaultNib = "zor";

// The label is assembled before the pointer is tested, so calls that succeed pay for it too. A
// null thePtr goes on to Assert, which ends the process, so callers may use the pointer on the
// next line without a test of their own.
void AssertWithName(const void* thePtr, const char* theText, const char* theName) {
    Str255 location;
    PStrFromC(location, theText);
    PStrAppendC(location, theName);
    Assert(thePtr, location);
}

// The stop alert of a window that cannot be made: what was asked for
// (first, joiner, second), the error, and the end of the process.
[[noreturn]] void nibFailed(const char* lead, const char* first, const char* joiner,
                            const char* second, OSStatus err) {
    // The quotes are split between the pieces: lead ends with an opening quote, joiner may close
    // and reopen one, and the errcode text closes the last. For a window "main" in nib "zor" and
    // error -5 the alert reads: Unable to CreateWindowFromNib for "main" of "zor" as it returned
    // errcode #-5.
    Str255 description, number;
    PStrFromC(description, lead);
    PStrAppendC(description, first);
    PStrAppendC(description, joiner);
    PStrAppendC(description, second);
    PStrAppendC(description, "\" as it returned errcode #");
    Num2Text(err, number);
    PStrAppend(description, number);
    PStrAppendC(description, ".");
    Terminate(PStr("OpenNibWindow Failed"), description);
}

}  // namespace

WindowRef OpenNibWindowFromCFBundle(const char* theIdentifier, const char* theNib,
                                    const char* theWindow) {
    // Null names become empty strings, because they go into the Core Foundation calls and the
    // failure texts below. An empty nib name is replaced by the default one, while an empty window
    // name is passed on as it is.
    if (!theIdentifier) theIdentifier = "";
    if (!theNib || !*theNib) theNib = cDefaultNib;
    if (!theWindow) theWindow = "";

    CFStringRef bundleID =
        CFStringCreateWithCString(kCFAllocatorDefault, theIdentifier, kCFStringEncodingUTF8);
    AssertWithName(bundleID, "Cannot allocate CFSTR for ", theIdentifier);
    // The lookup returns a bundle that the caller does not own. The retain below keeps it alive
    // while the nib is in use and pairs with the CFRelease near the end; drop one and the other
    // must go too.
    CFBundleRef theBundle = CFBundleGetBundleWithIdentifier(bundleID);
    CFRelease(bundleID);
    AssertWithName(theBundle, "Cannot allocate bundle for ID = ", theIdentifier);
    CFRetain(theBundle);

    IBNibRef theNibRef = nullptr;
    CFStringRef nibName =
        CFStringCreateWithCString(kCFAllocatorDefault, theNib, kCFStringEncodingUTF8);
    OSStatus err = CreateNibReferenceWithCFBundle(theBundle, nibName, &theNibRef);
    // Released before err is looked at, so success and failure share the same cleanup. The window
    // name further down is handled the same way.
    CFRelease(nibName);
    if (err != noErr) {
        nibFailed("Unable to CreateNibReferenceWithCFBundle for \"", theIdentifier, "/", theNib,
                  err);
    }

    WindowRef window = nullptr;
    CFStringRef windowName =
        CFStringCreateWithCString(kCFAllocatorDefault, theWindow, kCFStringEncodingUTF8);
    err = CreateWindowFromNib(theNibRef, windowName, &window);
    CFRelease(windowName);
    if (err != noErr) {
        // The layout's own words (file, line, what is wrong) for the log;
        // then the alert and the end every other failed window has, with
        // ExitToShell's status: an error's low byte could read as a signal.
        std::fprintf(stderr, "OpenNibWindowFromCFBundle: %s (error %d)\n", ToolkitLastError(),
                     int(err));
        // nibFailed does not return, so below this point window has been created.
        nibFailed("Unable to CreateWindowFromNib for \"", theWindow, "\" of \"", theNib, err);
    }
    // The nib reference is needed just for creating the window, which lives on without it and
    // belongs to the caller.
    DisposeNibReference(theNibRef);
    CFRelease(theBundle);
    return window;
}

void CommandID2Str(UInt32 commandID, Str255 theStr) {
    // The first byte of a Str255 is its length. The shifts are 24, 16, 8 and 0, so 0x50726566
    // gives the length 4 followed by "Pref".
    theStr[0] = 4;
    for (int i = 0; i < 4; ++i)
        theStr[1 + i] = static_cast<unsigned char>(commandID >> (24 - 8 * i));
}

void Num2Text(SInt32 theNum, Str255 theText) { NumToString(theNum, theText); }

// The Simple... functions below find their control here, so a failed lookup reaches them as null
// whatever the error was.
ControlRef SimpleGetControlByID(WindowRef theWindow, OSType theSig, SInt16 theID) {
    const ControlID theControlID = {theSig, SInt32(theID)};
    ControlRef theControl = nullptr;
    if (GetControlByID(theWindow, &theControlID, &theControl) != noErr) return nullptr;
    return theControl;
}

Rect GetControlBox(ControlRef theControl) {
    // Starts as an empty rectangle at the origin, so the result is defined even if the bounds are
    // not filled in.
    Rect theBox{};
    GetControlBounds(theControl, &theBox);
    return theBox;
}

void SimpleSetControlText(WindowRef theWindow, OSType theSig, SInt16 theID,
                          ConstStr255Param theText) {
    ControlRef theControl = SimpleGetControlByID(theWindow, theSig, theID);
    if (!theControl) return;
    // The toolkit takes a length and a pointer to the characters, so the length byte is passed
    // separately and skipped in the text. A null theText clears the control, with length 0.
    SetControlData(theControl, 0, kControlStaticTextTextTag, theText ? theText[0] : 0,
                   theText ? theText + 1 : nullptr);
    Draw1Control(theControl);
}

void SimpleShowControl(WindowRef theWindow, OSType theSig, SInt16 theID) {
    if (ControlRef theControl = SimpleGetControlByID(theWindow, theSig, theID))
        ShowControl(theControl);
}

void SimpleHideControl(WindowRef theWindow, OSType theSig, SInt16 theID) {
    if (ControlRef theControl = SimpleGetControlByID(theWindow, theSig, theID))
        HideControl(theControl);
}

SInt32 SimpleGetControlValueByID(WindowRef theWindow, OSType theSig, SInt16 theID) {
    ControlRef theControl = SimpleGetControlByID(theWindow, theSig, theID);
    // A control whose value is 0 looks the same as a missing one; callers that must tell them
    // apart need SimpleGetControlByID.
    return theControl ? GetControl32BitValue(theControl) : 0;
}

void SimpleSetControlValueByID(WindowRef theWindow, OSType theSig, SInt16 theID, SInt32 theVal) {
    if (ControlRef theControl = SimpleGetControlByID(theWindow, theSig, theID))
        SetControl32BitValue(theControl, theVal);
}
