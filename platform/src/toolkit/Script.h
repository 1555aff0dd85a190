// Script.h - the input script of the headless backend (and of a scripted
// window backend): reading it, and playing it back one step at a time.
#ifndef PLATFORM_TOOLKIT_SCRIPT_H
#define PLATFORM_TOOLKIT_SCRIPT_H

#include <deque>
#include <string>

#include "ToolkitImpl.h"

namespace toolkit {

struct ScriptStep {
    enum Kind {
        kDown,
        kDrag,
        kUp,
        kClick,  // at a location of the input window
        kDownControl,
        kMoveControl,
        kUpControl,  // at a place of a control
        kClickControl,
        kDragToValue,
        kDragControl,  // whole gestures on a control
        kChoose,
        kKey,
        kCommand,
        kClose,
        kAlertAnswer,
        kScreenshot,
        kWait,
        kExpectWindow,
        kExpectValue,
        kExpectText,
        kExpectVisible,
        kExpectActive,
    } kind;
    int line = 0;
    Point where{0, 0};  // the location, in the window or (with a control) in the control
    Point from{0, 0};   // drag-control: where the button goes down, in the control
    bool at = false;    // a control step names its place (else: the control's centre)
    ControlID control{0, 0};
    uint32_t modifiers = 0;
    int steps = 1;      // mouse moves of a drag
    int32_t value = 0;  // a slider's value, an item, an alert button, a key code, yes (1) / no (0)
    OSType command = 0;
    std::string name;    // screenshot file, window expected, expected text, a choice's item
    std::string window;  // screenshot: which window (empty: the input window)
    int milliseconds = 0;
};

// Reads a script; false with "LINE: reason" when a line is not understood.
bool ParseScript(const std::string& text, std::deque<ScriptStep>* out, std::string* error);

// Plays a script back as input events; screenshots, waits and checks are
// carried out on the way. A failed check ends the process with
// kToolkitScriptFailedStatus, naming the script and the line.
class ScriptPlayer {
public:
    void Load(std::deque<ScriptStep> steps, std::string screenshotDir, std::string scriptName);
    bool Empty() const { return steps_.empty() && pending_.empty(); }
    // The next input event of the script; false at its end (`why` tells).
    bool Next(ToolkitInput* out, std::string* why);
    // The answer the script chose for the alert that opens now, or its
    // default button.
    DialogItemIndex AnswerAlert(const AlertSpec& alert);
    // Says on standard error which steps were never played.
    void ReportUnplayed() const;

private:
    bool play(const ScriptStep& step);
    [[noreturn]] void fail(int line, const std::string& what) const;
    OpaqueControlRef* controlOf(const ScriptStep& step, bool pressed) const;
    void mouse(ToolkitInput::Kind kind, Point where, uint32_t modifiers);
    void moves(Point to, int steps, uint32_t modifiers);

    std::deque<ScriptStep> steps_;
    std::deque<ToolkitInput> pending_;                     // events of a step not yet given out
    std::deque<std::pair<int, DialogItemIndex>> answers_;  // alert-answer: line, button
    std::string dir_, name_;
    Point last_{0, 0};
};

// The presenter of alerts in a scripted session: the alert goes to standard
// error, and the running script answers it.
DialogItemIndex PresentScriptedAlert(const AlertSpec& alert);
// The player whose answers PresentScriptedAlert gives (nil: none).
void SetAlertScript(ScriptPlayer* player);

OpaqueWindowPtr* WindowNamed(const std::string& name);
// The window input goes to: the innermost modal one, else the front one.
OpaqueWindowPtr* InputWindow();

}  // namespace toolkit

#endif
