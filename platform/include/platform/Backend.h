// Backend.h - choosing the toolkit's display backend.
//
// headless: input comes from a script (docs/toolkit.md has its format),
//   windows live only in memory, screenshots go to PNG files, alerts go to
//   standard error and are answered as the script says (alert-answer), else
//   with their default button.
// window: real windows through SDL2; mouse, shift and option keys; alerts
//   shown as modal windows. A script may be given too: its steps are fed in
//   as input events through SDL's event queue, and its alerts are answered
//   as headless, so a script does the same in both backends.
//
// A modal loop or mouse tracking that waits when the script has ended (or
// the display went away) is an error, not a hang: the toolkit says so on
// standard error and ends the process with kToolkitInputEndedStatus.
#ifndef PLATFORM_BACKEND_H
#define PLATFORM_BACKEND_H

#include <string>

#include "platform/Alerts.h"
#include "platform/ToolkitTypes.h"

constexpr int kToolkitInputEndedStatus = 71;
// A script's check failed, or one of its steps could not be carried out
// (a control it names is missing): the message gives the script and line.
constexpr int kToolkitScriptFailedStatus = 72;

struct ToolkitBackendOptions {
    std::string ui = "headless";  // "headless" or "window"
    std::string scriptPath;       // script file; empty: none
    std::string scriptText;       // script text, used when scriptPath is empty
    std::string screenshotDir;    // where "screenshot NAME" writes NAME.png
};

// Starts the named backend, replacing the one running. False, with the
// reason, when it cannot start (unknown name, no display, bad script).
bool StartToolkitBackend(const ToolkitBackendOptions& options, std::string* error = nullptr);
// What a person expects when they name none: "window" where a display is
// set (DISPLAY or WAYLAND_DISPLAY), else "headless".
const char* DefaultToolkitUI();
// Back to the headless backend with no script.
void StopToolkitBackend();
const char* ToolkitBackendName();

// The window backend's alert presenter: the alert as a modal toolkit window
// (icon, message, informative text, up to three buttons, the default one
// filled). Headless sessions may install it with SetAlertPresenter to see
// and screenshot alerts.
DialogItemIndex PresentAlertInToolkitWindow(const AlertSpec& alert);

// Writes the window's port as a PNG.
bool ToolkitScreenshot(WindowRef window, const std::string& path, std::string* error = nullptr);

#endif
