// Alerts.h - standard alerts.
//
// Until a window backend runs, an alert is written to standard error (its
// kind, message text, informative text and buttons) and answered with its
// default button. A window backend installs an AlertPresenter that shows it
// as a modal window.
#ifndef PLATFORM_ALERTS_H
#define PLATFORM_ALERTS_H

#include "platform/CoreFoundation.h"

extern "C" {

typedef int16_t AlertType;
enum : AlertType {
    kAlertStopAlert = 0,
    kAlertNoteAlert = 1,
    kAlertCautionAlert = 2,
    kAlertPlainAlert = 3,
};

typedef int16_t DialogItemIndex;
typedef struct OpaqueDialogPtr* DialogRef;
typedef struct OpaqueModalFilterUPP* ModalFilterUPP;  // only nil

enum : DialogItemIndex {
    kAlertStdAlertOKButton = 1,
    kAlertStdAlertCancelButton = 2,
    kAlertStdAlertOtherButton = 3
};

typedef struct AlertStdCFStringAlertParamRec {
    uint32_t version;
    Boolean movable;
    Boolean helpButton;
    CFStringRef defaultText;  // nil: "OK"
    CFStringRef cancelText;   // nil: no cancel button
    CFStringRef otherText;    // nil: no third button
    int16_t defaultButton;
    int16_t cancelButton;
    uint16_t position;
    uint32_t flags;
} AlertStdCFStringAlertParamRec;

enum {
    kStdCFStringAlertVersionOne = 1
};

OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
// Runs the alert modally, then disposes of it.
OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc,
                          DialogItemIndex* outItemHit);

}  // extern "C"

// What an alert shows, for whoever presents it.
struct AlertSpec {
    AlertType type;
    const char* message;      // UTF-8
    const char* informative;  // UTF-8
    const char* buttons[3];   // button 1, 2, 3; nil where absent
    DialogItemIndex defaultButton;
    DialogItemIndex cancelButton;
};
// Shows the alert and answers the button pressed (1 to 3).
using AlertPresenter = DialogItemIndex (*)(const AlertSpec& alert);
// nil puts back the standard-error presenter. Returns the previous one.
AlertPresenter SetAlertPresenter(AlertPresenter presenter);
// The standard-error presenter: prints the alert, answers its default.
DialogItemIndex PresentAlertOnStderr(const AlertSpec& alert);

#endif
