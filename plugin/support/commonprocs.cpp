// commonprocs.cpp - the failure convention and its alerts.
#include "commonprocs.h"

#include "platform/Alerts.h"
#include "platform/Process.h"

// The bytes are read as Mac Roman, so text in another encoding would show wrong characters above
// ASCII. The caller owns the result and must release it.
CFStringRef MakeCFString(ConstStr255Param theString) {
    return CFStringCreateWithPascalString(kCFAllocatorDefault, theString,
                                          kCFStringEncodingMacRoman);
}

// Shows a caution alert, waits for the user and returns the number of the button that was hit.
int16_t StandardWarning(ConstStr255Param headline, ConstStr255Param description,
                        ConstStr255Param okText, ConstStr255Param cancelText) {
    Str255 head, desc, ok, cancel;
    PStrCopy(head, headline);
    PStrCopy(desc, description);
    PStrCopy(ok, okText);
    PStrCopy(cancel, cancelText);

    AlertStdCFStringAlertParamRec param{};
    param.version = kStdCFStringAlertVersionOne;
    param.movable = true;
    param.helpButton = false;
    param.defaultText = MakeCFString(ok);
    // A null cancel text leaves the alert without a cancel button, so an empty cancelText gives an
    // alert that can be confirmed but not cancelled.
    param.cancelText = cancel[0] > 0 ? MakeCFString(cancel) : nullptr;
    param.otherText = nullptr;
    param.defaultButton = kAlertStdAlertOKButton;
    param.cancelButton = kAlertStdAlertCancelButton;
    param.position = 0;
    param.flags = 0;

    CFStringRef message = MakeCFString(head);
    CFStringRef informative = MakeCFString(desc);
    DialogRef alert = nullptr;
    // Set beforehand so that an alert that cannot be created counts as confirmed with OK.
    DialogItemIndex hit = kAlertStdAlertOKButton;
    if (CreateStandardAlert(kAlertCautionAlert, message, informative, &param, &alert) == noErr)
        RunStandardAlert(alert, nullptr, &hit);
    CFRelease(message);
    CFRelease(informative);
    CFRelease(param.defaultText);
    // CFRelease must not be given null, which is what this text is when there is no cancel button.
    if (param.cancelText) CFRelease(param.cancelText);
    return hit;
}

namespace {

// Shared by StandardStop, which returns to its caller afterwards, and Terminate, which does not.
// The button hit is dropped, since a stop alert offers no choice here. If the alert cannot be
// created the function simply returns, so Terminate still reaches ExitToShell.
void runStopAlert(ConstStr255Param headline, ConstStr255Param description) {
    CFStringRef message = MakeCFString(headline);
    CFStringRef informative = MakeCFString(description);
    DialogRef alert = nullptr;
    DialogItemIndex hit = 0;
    if (CreateStandardAlert(kAlertStopAlert, message, informative, nullptr, &alert) == noErr)
        RunStandardAlert(alert, nullptr, &hit);
    if (message) CFRelease(message);
    if (informative) CFRelease(informative);
}

}  // namespace

void StandardStop(ConstStr255Param headline, ConstStr255Param description) {
    runStopAlert(headline, description);
}

void Terminate(ConstStr255Param headline, ConstStr255Param description) {
    runStopAlert(headline, description);
    ExitToShell();
}

void Assert(const void* thePtr, ConstStr255Param failLocation) {
    if (thePtr) return;
    Str255 description;
    PStrFromC(description, "Assertion failed in: ");
    PStrAppend(description, failLocation);
    Terminate(PStr("Assertion Failure"), description);
}

void Assert(const void* thePtr, const char* failLocation) {
    if (thePtr) return;
    // The converted text selects the Str255 overload above, so this is no recursion. Testing the
    // pointer first saves the conversion when nothing is wrong.
    Assert(thePtr, PStr(failLocation));
}

void Notify(ConstStr255Param theMessage) {
    StandardWarning(PStr("Internal Notification:"), theMessage, PStr("ok"), PStr(""));
}
