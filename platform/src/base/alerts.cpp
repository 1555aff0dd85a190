// alerts.cpp - standard alerts, shown by the installed presenter (standard
// error until a window backend installs its own).
#include <cstdio>
#include <new>
#include <string>

#include "CFObject.h"
#include "platform/Alerts.h"

// Builds an alert as a heap object, then runs it once through the installed presenter.
// CreateStandardAlert copies the caller's strings, so they may be released before the alert runs;
// RunStandardAlert lends the presenter pointers to those copies, passes back the item it chose and
// deletes the object. Items count from 1, the button array from 0.
struct OpaqueDialogPtr {
    AlertType type = kAlertStopAlert;
    std::string message, informative;
    std::string buttons[3];
    int buttonCount = 1;
    DialogItemIndex defaultButton = 1;
    DialogItemIndex cancelButton = 0;
};

namespace {

AlertPresenter gPresenter = nullptr;

const char* kindName(AlertType type) {
    switch (type) {
        case kAlertStopAlert: return "stop";
        case kAlertNoteAlert: return "note";
        case kAlertCautionAlert: return "caution";
        default: return "plain";
    }
}

std::string text(CFStringRef s) { return s ? s->utf8 : std::string(); }

}  // namespace

DialogItemIndex PresentAlertOnStderr(const AlertSpec& alert) {
    std::fprintf(stderr, "[%s alert] %s\n", kindName(alert.type),
                 alert.message ? alert.message : "");
    if (alert.informative && *alert.informative) std::fprintf(stderr, "  %s\n", alert.informative);
    std::fprintf(stderr, "  buttons:");
    for (int i = 0; i < 3; ++i)
        if (alert.buttons[i])
            std::fprintf(stderr, " [%s]%s", alert.buttons[i],
                         i + 1 == alert.defaultButton ? " (default)" : "");
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    // Nothing is read from the user: the default button counts as pressed, so the call never waits
    // for an answer.
    return alert.defaultButton;
}

// The old presenter is returned so that a caller can put it back; null selects standard error
// again.
AlertPresenter SetAlertPresenter(AlertPresenter presenter) {
    AlertPresenter previous = gPresenter;
    gPresenter = presenter;
    return previous;
}

extern "C" {

OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
    if (!outAlert) return paramErr;
    *outAlert = nullptr;
    auto* alert = new (std::nothrow) OpaqueDialogPtr;
    if (!alert) return memFullErr;
    alert->type = alertType;
    alert->message = text(error);
    alert->informative = text(explanation);
    alert->buttons[0] = "OK";
    if (param) {
        if (param->defaultText) alert->buttons[0] = text(param->defaultText);
        if (param->cancelText) {
            alert->buttons[1] = text(param->cancelText);
            alert->buttonCount = 2;
        }
        if (param->otherText) {
            alert->buttons[2] = text(param->otherText);
            alert->buttonCount = 3;
        }
        // An item outside 1..buttonCount becomes 1: asking for 2 when there is only the OK button
        // gives 1.
        alert->defaultButton =
            param->defaultButton >= 1 && param->defaultButton <= alert->buttonCount
                ? param->defaultButton
                : 1;
        alert->cancelButton = param->cancelText ? param->cancelButton : 0;
    }
    *outAlert = alert;
    return noErr;
}

OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP, DialogItemIndex* outItemHit) {
    if (!inAlert) return paramErr;
    AlertSpec spec{};
    spec.type = inAlert->type;
    spec.message = inAlert->message.c_str();
    spec.informative = inAlert->informative.c_str();
    // Slots keep their places: with an other text but no cancel text they are OK, null, other, and
    // other is still item 3.
    for (int i = 0; i < 3; ++i)
        spec.buttons[i] = (i == 0 || !inAlert->buttons[i].empty()) && i < inAlert->buttonCount
                              ? inAlert->buttons[i].c_str()
                              : nullptr;
    spec.defaultButton = inAlert->defaultButton;
    spec.cancelButton = inAlert->cancelButton;
    const DialogItemIndex hit = (gPresenter ? gPresenter : PresentAlertOnStderr)(spec);
    if (outItemHit) *outItemHit = hit;
    // The spec points into this object, so it is deleted only after the presenter returns. The
    // caller's reference is dead from here on.
    delete inAlert;
    return noErr;
}

}  // extern "C"
