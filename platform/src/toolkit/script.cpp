// script.cpp - reading and playing back input scripts (docs/toolkit.md).
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "Script.h"
#include "platform/Backend.h"

namespace toolkit {

namespace {

bool readCode(std::istringstream& in, OSType* code) {
    in >> std::ws;
    std::string s;
    if (in.peek() == '\'') {
        in.get();
        std::getline(in, s, '\'');
    } else {
        in >> s;
    }
    if (s.size() != 4) return false;
    *code = 0;
    for (char c : s) *code = (*code << 8) | uint8_t(c);
    return true;
}

bool readPoint(std::istringstream& in, Point* p) {
    long h, v;
    if (!(in >> h >> v) || h < -32768 || h > 32767 || v < -32768 || v > 32767) return false;
    p->h = int16_t(h);
    p->v = int16_t(v);
    return true;
}

// Trailing words of a mouse step: shift, option, steps N.
bool readMouseTail(std::istringstream& in, ScriptStep* step, std::string* bad) {
    std::string word;
    while (in >> word) {
        if (word == "shift") step->modifiers |= shiftKey;
        else if (word == "option") step->modifiers |= optionKey;
        else if (word == "steps" && step->kind == ScriptStep::kDrag) {
            if (!(in >> step->steps) || step->steps < 1 || step->steps > 10000) {
                *bad = "steps needs a number from 1 to 10000";
                return false;
            }
        } else {
            *bad = "unexpected \"" + word + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, std::deque<ScriptStep>* out, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string verb;
        if (!(in >> verb)) continue;
        ScriptStep step{};
        step.line = number;
        std::string bad, rest;
        bool ok = true;
        if (verb == "down" || verb == "drag" || verb == "up" || verb == "click") {
            step.kind = verb == "down" ? ScriptStep::kDown
                      : verb == "drag" ? ScriptStep::kDrag
                      : verb == "up"   ? ScriptStep::kUp
                                       : ScriptStep::kClick;
            ok = readPoint(in, &step.where);
            if (!ok) bad = verb + " needs a location: H V";
            else ok = readMouseTail(in, &step, &bad);
        } else if (verb == "command") {
            ok = readCode(in, &step.command);
            step.kind = ScriptStep::kCommand;
            if (!ok) bad = "command needs a four-character code, quoted when it has spaces: 'ok  '";
        } else if (verb == "close") {
            step.kind = ScriptStep::kClose;
        } else if (verb == "screenshot") {
            step.kind = ScriptStep::kScreenshot;
            ok = bool(in >> step.name);
            in >> step.window;
            if (!ok) bad = "screenshot needs a name";
            else if (step.name.find('/') != std::string::npos || step.name[0] == '.') {
                ok = false;
                bad = "a screenshot name is a file name, without folders";
            }
        } else if (verb == "wait") {
            step.kind = ScriptStep::kWait;
            ok = (in >> step.milliseconds) && step.milliseconds >= 0 && step.milliseconds <= 60000;
            if (!ok) bad = "wait needs milliseconds from 0 to 60000";
        } else if (verb == "expect-window") {
            step.kind = ScriptStep::kExpectWindow;
            ok = bool(in >> step.name);
            if (!ok) bad = "expect-window needs a window name";
        } else {
            ok = false;
            bad = "unknown step \"" + verb + "\"";
        }
        if (ok && in >> rest) {
            ok = false;
            bad = "unexpected \"" + rest + "\"";
        }
        if (!ok) {
            if (error) *error = "line " + std::to_string(number) + ": " + bad;
            return false;
        }
        out->push_back(step);
    }
    return true;
}

OpaqueWindowPtr* WindowNamed(const std::string& name) {
    for (OpaqueWindowPtr* w : Windows())
        if (w->name == name) return w;
    return nullptr;
}

OpaqueWindowPtr* InputWindow() {
    OpaqueWindowPtr* w = InnermostModalWindow();
    return w ? w : FrontWindow();
}

void ScriptPlayer::Load(std::deque<ScriptStep> steps, std::string screenshotDir) {
    steps_ = std::move(steps);
    pending_.clear();
    dir_ = std::move(screenshotDir);
    last_ = Point{0, 0};
}

bool ScriptPlayer::Next(ToolkitInput* out, std::string* why) {
    for (;;) {
        if (!pending_.empty()) {
            *out = pending_.front();
            pending_.pop_front();
            return true;
        }
        if (steps_.empty()) {
            *why = "the input script ended";
            return false;
        }
        const ScriptStep step = steps_.front();
        steps_.pop_front();
        const std::string at = "script line " + std::to_string(step.line) + ": ";
        ToolkitInput in;
        in.modifiers = step.modifiers;
        in.where = step.where;
        switch (step.kind) {
            case ScriptStep::kDown: in.kind = ToolkitInput::kMouseDown; pending_.push_back(in); break;
            case ScriptStep::kUp: in.kind = ToolkitInput::kMouseUp; pending_.push_back(in); break;
            case ScriptStep::kClick:
                in.kind = ToolkitInput::kMouseDown;
                pending_.push_back(in);
                in.kind = ToolkitInput::kMouseUp;
                pending_.push_back(in);
                break;
            case ScriptStep::kDrag:
                in.kind = ToolkitInput::kMouseDrag;
                for (int i = 1; i <= step.steps; ++i) {
                    in.where.h = int16_t(last_.h + (step.where.h - last_.h) * i / step.steps);
                    in.where.v = int16_t(last_.v + (step.where.v - last_.v) * i / step.steps);
                    pending_.push_back(in);
                }
                break;
            case ScriptStep::kCommand:
                in.kind = ToolkitInput::kCommand;
                in.command = step.command;
                pending_.push_back(in);
                break;
            case ScriptStep::kClose: in.kind = ToolkitInput::kClose; pending_.push_back(in); break;
            case ScriptStep::kWait:
                PresentDirtyWindows();
                std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
                break;
            case ScriptStep::kScreenshot: {
                PresentDirtyWindows();
                OpaqueWindowPtr* w = step.window.empty() ? InputWindow() : WindowNamed(step.window);
                if (!w) {
                    *why = at + "no window " + (step.window.empty() ? "is open" : "\"" + step.window + "\"") +
                           " to take a screenshot of";
                    return false;
                }
                std::string err;
                const std::string path = (dir_.empty() ? std::string(".") : dir_) + "/" + step.name +
                                         (step.name.ends_with(".png") ? "" : ".png");
                if (!ToolkitScreenshot(w, path, &err)) {
                    *why = at + err;
                    return false;
                }
                break;
            }
            case ScriptStep::kExpectWindow: {
                OpaqueWindowPtr* w = InputWindow();
                if (!w || w->name != step.name) {
                    *why = at + "expected window \"" + step.name + "\", but " +
                           (w ? "\"" + w->name + "\" takes input" : std::string("no window is open"));
                    return false;
                }
                break;
            }
        }
        if (step.kind == ScriptStep::kDown || step.kind == ScriptStep::kUp ||
            step.kind == ScriptStep::kClick || step.kind == ScriptStep::kDrag)
            last_ = step.where;
    }
}

}  // namespace toolkit
