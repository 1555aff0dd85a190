// Script.h - the input script of the headless backend (and of a scripted
// window backend): reading it, and playing it back one step at a time.
#ifndef PLATFORM_TOOLKIT_SCRIPT_H
#define PLATFORM_TOOLKIT_SCRIPT_H

#include <deque>
#include <string>

#include "ToolkitImpl.h"

namespace toolkit {

struct ScriptStep {
    enum Kind { kDown, kDrag, kUp, kClick, kCommand, kClose, kScreenshot, kWait, kExpectWindow } kind;
    int line = 0;
    Point where{0, 0};
    uint32_t modifiers = 0;
    int steps = 1;        // drag: events from the last location to `where`
    OSType command = 0;
    std::string name;     // screenshot file name, or the window expected
    std::string window;   // screenshot: which window (empty: the innermost modal or front one)
    int milliseconds = 0;
};

// Reads a script; false with "LINE: reason" when a line is not understood.
bool ParseScript(const std::string& text, std::deque<ScriptStep>* out, std::string* error);

// Plays a script back as input events; screenshots, waits and checks are
// carried out on the way.
class ScriptPlayer {
public:
    void Load(std::deque<ScriptStep> steps, std::string screenshotDir);
    bool Empty() const { return steps_.empty() && pending_.empty(); }
    // The next input event of the script; false at its end or when a check
    // fails (`why` tells).
    bool Next(ToolkitInput* out, std::string* why);

private:
    std::deque<ScriptStep> steps_;
    std::deque<ToolkitInput> pending_;  // events of a step not yet given out
    std::string dir_;
    Point last_{0, 0};
};

OpaqueWindowPtr* WindowNamed(const std::string& name);
// The window input goes to: the innermost modal one, else the front one.
OpaqueWindowPtr* InputWindow();

}  // namespace toolkit

#endif
