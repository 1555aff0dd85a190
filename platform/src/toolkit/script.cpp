// script.cpp - reading and playing back input scripts (docs/toolkit.md).
#include <strings.h>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "../base/CFObject.h"
#include "Script.h"
#include "platform/Backend.h"

namespace toolkit {

namespace {

// ---- words of a line --------------------------------------------------------

struct Word {
    std::string text;
    // Words::take refuses quoted words as keywords, so "shift" in quotes is text and not a
    // modifier.
    bool quoted = false;
};

// Splits a line into words: 'single quotes' keep spaces (codes), "double
// quotes" keep spaces and take \" and \\ (texts); # outside quotes starts
// a comment.
bool splitWords(const std::string& line, std::vector<Word>* out, std::string* bad) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // The carriage return counts as a blank, so lines that end in CR LF read like those that
        // end in LF.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '\'' || c == '"') {
            // Pushed even when nothing is between the quotes, so "" is a word of its own and can
            // stand for an empty text.
            Word w{"", true};
            size_t j = i + 1;
            for (; j < line.size() && line[j] != c; ++j) {
                // Skips the backslash and takes the next character as it is, so \" does not end
                // the text. Single quotes have no escapes. A backslash at the very end of the line
                // is kept, and the quote is then reported as not closed.
                if (c == '"' && line[j] == '\\' && j + 1 < line.size()) ++j;
                w.text += line[j];
            }
            if (j >= line.size()) {
                *bad = std::string("a quote (") + c + ") is not closed";
                return false;
            }
            out->push_back(std::move(w));
            i = j + 1;
        } else {
            // Quotes and # are special only where a word begins: a#b is one plain word.
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
            out->push_back(Word{line.substr(i, j - i), false});
            i = j;
        }
    }
    return true;
}

class Words {
public:
    // A cursor over the words of one line. A reader that fails leaves the cursor where it was, so
    // the caller can try another reading of the same word; choose tries a number first and then a
    // text.
    explicit Words(std::vector<Word> words) : w_(std::move(words)) {}
    bool done() const { return i_ >= w_.size(); }
    // Only valid while done() is false; there is no check here.
    const std::string& peek() const { return w_[i_].text; }
    bool take(const char* word) {
        if (done() || w_[i_].quoted || w_[i_].text != word) return false;
        ++i_;
        return true;
    }
    bool text(std::string* out) {
        if (done()) return false;
        *out = w_[i_++].text;
        return true;
    }
    bool number(long lo, long hi, long* out) {
        if (done()) return false;
        const std::string& s = w_[i_].text;
        // The whole word has to be the number: 12px fails because parsing stops before its end,
        // and a leading + is not accepted. A number too large for long fails through ec. On a
        // range failure *out has already been written, so callers use it only after true.
        const auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
        if (r.ec != std::errc() || r.ptr != s.data() + s.size() || *out < lo || *out > hi)
            return false;
        ++i_;
        return true;
    }
    bool point(Point* p) {
        long h, v;
        if (!number(-32768, 32767, &h)) return false;
        if (!number(-32768, 32767, &v)) {
            // The first number was already consumed, so it is given back to leave the cursor
            // unmoved.
            --i_;
            return false;
        }
        *p = Point{int16_t(v), int16_t(h)};
        return true;
    }
    bool code(OSType* out) {
        // Counts bytes, not characters: a letter outside ASCII takes two or more bytes in UTF-8.
        // Codes with spaces have to be quoted to arrive as one word.
        if (done() || w_[i_].text.size() != 4) return false;
        *out = 0;
        // The first character ends up in the highest byte: Bt01 becomes 0x42743031. The cast to
        // uint8_t keeps a byte above 0x7F from being sign-extended over the characters before it.
        for (char c : w_[i_].text) *out = (*out << 8) | uint8_t(c);
        ++i_;
        return true;
    }
    bool yesNo(int32_t* out) {
        if (take("yes"))
            *out = 1;
        else if (take("no"))
            *out = 0;
        else
            return false;
        return true;
    }

private:
    std::vector<Word> w_;
    size_t i_ = 0;
};

// Names are matched without regard to case. The order here is also the order in which the error
// message lists them.
const struct {
    const char* name;
    uint32_t code;
} kKeys[] = {
    {"Return", kToolkitKeyReturn}, {"Enter", kToolkitKeyEnter}, {"Escape", kToolkitKeyEscape},
    {"Tab", kToolkitKeyTab},       {"Space", kToolkitKeySpace}, {"Backspace", kToolkitKeyBackspace},
    {"Delete", kToolkitKeyDelete}, {"Left", kToolkitKeyLeft},   {"Right", kToolkitKeyRight},
    {"Up", kToolkitKeyUp},         {"Down", kToolkitKeyDown},
};

// Trailing words of a mouse or key step: modifiers, and "steps N" where a
// drag allows it.
bool readTail(Words& in, ScriptStep* step, bool stepsAllowed, std::string* bad) {
    // Words may come in any order. A repeated modifier changes nothing, and of two step counts the
    // last one counts.
    while (!in.done()) {
        if (in.take("shift"))
            step->modifiers |= shiftKey;
        else if (in.take("option"))
            step->modifiers |= optionKey;
        else if (in.take("control"))
            step->modifiers |= controlKey;
        else if (in.take("command"))
            step->modifiers |= cmdKey;
        else if (stepsAllowed && in.take("steps")) {
            long n;
            if (!in.number(1, 10000, &n)) {
                *bad = "steps needs a number from 1 to 10000";
                return false;
            }
            step->steps = int(n);
        } else {
            return true;  // the caller says what it did not expect
        }
    }
    return true;
}

bool readControl(Words& in, ScriptStep* step) {
    long id;
    if (!in.code(&step->control.signature) || !in.number(INT32_MIN, INT32_MAX, &id)) return false;
    step->control.id = int32_t(id);
    return true;
}

// Sets the reason and returns false, so that parseStep can give up in one statement.
bool refuse(std::string* bad, const std::string& why) {
    *bad = why;
    return false;
}

// One line's step; false with the reason when the line is not understood.
bool parseStep(const std::string& verb, Words& in, ScriptStep* step, std::string* bad) {
    using S = ScriptStep;
    const std::string controlUsage =
        verb + " needs a control: a four-character signature and a number";
    if (verb == "down" || verb == "drag" || verb == "up" || verb == "click") {
        step->kind = verb == "down"   ? S::kDown
                     : verb == "drag" ? S::kDrag
                     : verb == "up"   ? S::kUp
                                      : S::kClick;
        if (!in.point(&step->where)) return refuse(bad, verb + " needs a location: H V");
        // Only a drag takes a step count. For the others the word steps stays unread, and
        // ParseScript reports it as unexpected.
        return readTail(in, step, step->kind == S::kDrag, bad);
    }
    if (verb == "down-control" || verb == "up-control" || verb == "click-control") {
        step->kind = verb == "down-control" ? S::kDownControl
                     : verb == "up-control" ? S::kUpControl
                                            : S::kClickControl;
        if (!readControl(in, step)) return refuse(bad, controlUsage);
        if (in.take("at")) {
            // Makes play use where, measured from the control's top left corner, instead of the
            // control's centre.
            step->at = true;
            if (!in.point(&step->where)) return refuse(bad, "at needs a place in the control: H V");
        }
        return readTail(in, step, false, bad);
    }
    if (verb == "move-control") {
        step->kind = S::kMoveControl;
        // Set without the word at, because the place after to is measured from the control as
        // well.
        step->at = true;
        if (!readControl(in, step)) return refuse(bad, controlUsage);
        if (!in.take("to") || !in.point(&step->where))
            return refuse(bad, "move-control needs to H V");
        return readTail(in, step, true, bad);
    }
    if (verb == "drag-control") {
        if (!readControl(in, step)) return refuse(bad, controlUsage);
        // The count used when the line does not give one; readTail runs later and may replace it.
        step->steps = 10;
        if (in.take("from")) {
            step->kind = S::kDragControl;
            step->at = true;
            if (!in.point(&step->from) || !in.take("to") || !in.point(&step->where))
                return refuse(bad, "drag-control needs from H V to H V, or to VALUE");
        } else {
            // Without from, a single number after to is a control value and not a place.
            step->kind = S::kDragToValue;
            long value;
            if (!in.take("to") || !in.number(INT32_MIN, INT32_MAX, &value))
                return refuse(bad, "drag-control needs to VALUE, or from H V to H V");
            step->value = int32_t(value);
        }
        return readTail(in, step, true, bad);
    }
    if (verb == "choose") {
        step->kind = S::kChoose;
        if (!readControl(in, step)) return refuse(bad, controlUsage);
        long item;
        // A word that reads as a number from 1 to 1000 is an item number; anything else is taken
        // as the item's text. In the second case value stays 0, which tells play to search by
        // name.
        if (in.number(1, 1000, &item))
            step->value = int32_t(item);
        else if (!in.text(&step->name))
            return refuse(bad, "choose needs an item: its number or its text");
        return true;
    }
    if (verb == "key") {
        step->kind = S::kKey;
        std::string name;
        // The result is not needed: with no word left, name stays empty, matches no key and leads
        // to the message below.
        in.text(&name);
        for (const auto& k : kKeys)
            if (strcasecmp(k.name, name.c_str()) == 0) step->value = int32_t(k.code);
        // A value of 0 means that no name matched.
        if (!step->value) {
            *bad = "key needs a key name:";
            for (const auto& k : kKeys) *bad += std::string(" ") + k.name;
            return false;
        }
        return readTail(in, step, false, bad);
    }
    if (verb == "command") {
        step->kind = S::kCommand;
        if (!in.code(&step->command))
            return refuse(bad,
                          "command needs a four-character code, quoted when it has spaces: 'ok  '");
        return true;
    }
    if (verb == "close") {
        step->kind = S::kClose;
        return true;
    }
    if (verb == "alert-answer") {
        step->kind = S::kAlertAnswer;
        long button;
        if (!in.number(1, 3, &button)) return refuse(bad, "alert-answer needs a button: 1, 2 or 3");
        step->value = int32_t(button);
        return true;
    }
    if (verb == "screenshot") {
        step->kind = S::kScreenshot;
        if (!in.text(&step->name)) return refuse(bad, "screenshot needs a name");
        // These tests keep the path that play builds directly inside the screenshot folder: no
        // folders in the name, no . or .., and no empty name.
        if (step->name.empty() || step->name.find('/') != std::string::npos || step->name[0] == '.')
            return refuse(bad, "a screenshot name is a file name, without folders");
        // The window name is optional. If it is missing, window stays empty and the screenshot is
        // of the window that takes input.
        in.text(&step->window);
        return true;
    }
    if (verb == "wait") {
        step->kind = S::kWait;
        long ms;
        if (!in.number(0, 60000, &ms))
            return refuse(bad, "wait needs milliseconds from 0 to 60000");
        step->milliseconds = int(ms);
        return true;
    }
    if (verb == "expect-window") {
        step->kind = S::kExpectWindow;
        if (!in.text(&step->name)) return refuse(bad, "expect-window needs a window name");
        return true;
    }
    if (verb == "expect-value" || verb == "expect-text" || verb == "expect-visible" ||
        verb == "expect-active") {
        step->kind = verb == "expect-value"     ? S::kExpectValue
                     : verb == "expect-text"    ? S::kExpectText
                     : verb == "expect-visible" ? S::kExpectVisible
                                                : S::kExpectActive;
        if (!readControl(in, step)) return refuse(bad, controlUsage);
        long value = 0;
        // Each kind reads a different field: a number goes through the local value, a text into
        // name, and yes or no straight into step->value as 1 or 0.
        const bool ok = step->kind == S::kExpectValue  ? in.number(INT32_MIN, INT32_MAX, &value)
                        : step->kind == S::kExpectText ? in.text(&step->name)
                                                       : in.yesNo(&step->value);
        // Copied for expect-value only; for the yes or no steps it would overwrite the answer just
        // read with 0.
        if (step->kind == S::kExpectValue) step->value = int32_t(value);
        if (!ok)
            return refuse(bad, verb + (step->kind == S::kExpectValue ? " needs the value expected"
                                       : step->kind == S::kExpectText
                                           ? " needs the text expected, in \"quotes\""
                                           : " needs yes or no"));
        return true;
    }
    *bad = "unknown step \"" + verb + "\"";
    return false;
}

// Turns a code back into the form a script uses. Codes with a space or a single quote are put in
// single quotes, so 0x52474220 shows as 'RGB ' and its last space can be seen.
std::string codeText(OSType code) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(code >> (24 - 8 * i));
    const bool plain = s.find(' ') == std::string::npos && s.find('\'') == std::string::npos;
    return Printable(plain ? s : "'" + s + "'");
}

std::string controlText(const ControlID& id) {
    return codeText(id.signature) + " " + std::to_string(id.id);
}

std::string quoted(const std::string& utf8) { return "\"" + Printable(utf8) + "\""; }

// Not owned. Whoever sets a player has to clear it or keep the player alive for as long as alerts
// can appear.
ScriptPlayer* gAlertScript = nullptr;

}  // namespace

// Appends to *out without clearing it. It stops at the first bad line, and the steps of the lines
// before that one stay in *out. error may be null.
bool ParseScript(const std::string& text, std::deque<ScriptStep>* out, std::string* error) {
    // Editors that save UTF-8 with a byte-order mark put it before the first step.
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines count too, so the numbers in messages agree with an editor.
        ++number;
        std::vector<Word> words;
        std::string bad, verb;
        bool ok = splitWords(line, &words, &bad);
        if (ok && words.empty()) continue;
        ScriptStep step{};
        step.line = number;
        if (ok) {
            Words in(std::move(words));
            in.text(&verb);
            ok = parseStep(verb, in, &step, &bad);
            // The readers stop at the first word they don't know, so left-over words are caught
            // here for all verbs at once. After close now, the message is: unexpected "now".
            if (ok && !in.done()) {
                ok = false;
                bad = "unexpected \"" + in.peek() + "\"";
            }
        }
        if (!ok) {
            // The reason may quote words of the script, so it goes through Printable before it can
            // reach a terminal.
            if (error) *error = std::to_string(number) + ": " + Printable(bad);
            return false;
        }
        out->push_back(step);
    }
    return true;
}

// If several windows share the name, the first in the order of Windows() is returned; null if
// there is none.
OpaqueWindowPtr* WindowNamed(const std::string& name) {
    for (OpaqueWindowPtr* w : Windows())
        if (w->name == name) return w;
    return nullptr;
}

OpaqueWindowPtr* InputWindow() {
    // While a modal window is up it takes the input, even if another window is in front. The
    // result can be null when no window is open, and the callers here check for that.
    OpaqueWindowPtr* w = InnermostModalWindow();
    return w ? w : FrontWindow();
}

void SetAlertScript(ScriptPlayer* player) { gAlertScript = player; }

// The alert is printed before the answer is sought, so its text is already on stderr if
// AnswerAlert ends the process over a button that does not exist. Without a player the default
// button is the answer.
DialogItemIndex PresentScriptedAlert(const AlertSpec& alert) {
    PresentAlertOnStderr(alert);
    const DialogItemIndex hit =
        gAlertScript ? gAlertScript->AnswerAlert(alert) : alert.defaultButton;
    std::fprintf(stderr, "  answered: button %d\n", int(hit));
    std::fflush(stderr);
    return hit;
}

void ScriptPlayer::Load(std::deque<ScriptStep> steps, std::string screenshotDir,
                        std::string scriptName) {
    // Replaces everything left from an earlier script, including queued events and unused alert
    // answers.
    steps_ = std::move(steps);
    pending_.clear();
    answers_.clear();
    dir_ = std::move(screenshotDir);
    name_ = std::move(scriptName);
    // A script that drags before any other mouse step starts its path from this corner.
    last_ = Point{0, 0};
}

// Does not return. Callers such as controlOf rely on that: they have no value to give back after a
// failure and go on to use pointers that were checked just before.
void ScriptPlayer::fail(int line, const std::string& what) const {
    std::fprintf(stderr, "toolkit: %s:%d: %s\n", Printable(name_).c_str(), line, what.c_str());
    // std::_Exit runs no destructors or exit handlers and may drop buffered output, so all open
    // output streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(kToolkitScriptFailedStatus);
}

void ScriptPlayer::ReportUnplayed() const {
    // Counts only steps that have not been started. Events still queued from the last step are not
    // included.
    if (steps_.empty()) return;
    std::fprintf(
        stderr,
        "toolkit: %s:%d: not played: the session ended with %zu step%s of the script left\n",
        Printable(name_).c_str(), steps_.front().line, steps_.size(),
        steps_.size() == 1 ? "" : "s");
}

// Answers are used in script order, one for each alert. With none queued the alert gets its
// default button, so a script needs alert-answer only where it wants another one.
DialogItemIndex ScriptPlayer::AnswerAlert(const AlertSpec& alert) {
    if (answers_.empty()) return alert.defaultButton;
    // Copied out before pop_front destroys the entry.
    const auto [line, button] = answers_.front();
    answers_.pop_front();
    // The parser allows only 1 to 3, so the index stays within the three buttons; a null title
    // means that the alert lacks that button.
    if (!alert.buttons[button - 1])
        fail(line, "alert-answer " + std::to_string(button) + ", but the alert " +
                       quoted(alert.message ? alert.message : "") + " has no button " +
                       std::to_string(button));
    return button;
}

// The control a step names, in the window that takes input; a press needs
// it shown.
OpaqueControlRef* ScriptPlayer::controlOf(const ScriptStep& step, bool pressed) const {
    // Looked up when the step is played and not when the script is read, so the control may be in
    // a window that an earlier step opened.
    OpaqueWindowPtr* w = InputWindow();
    if (!w)
        fail(step.line, "no window is open to find control " + controlText(step.control) + " in");
    for (auto& c : w->controls)
        if (c->id.signature == step.control.signature && c->id.id == step.control.id) {
            // Only the first control with this signature and number is considered; a later one
            // with the same ID is not tried, even if it is visible.
            if (pressed && !c->visible)
                fail(step.line, "control " + controlText(step.control) + " of window " +
                                    quoted(w->name) + " is hidden: it cannot be pressed");
            return c.get();
        }
    fail(step.line, "window " + quoted(w->name) + " has no control " + controlText(step.control));
}

void ScriptPlayer::mouse(ToolkitInput::Kind kind, Point where, uint32_t modifiers) {
    ToolkitInput in;
    in.kind = kind;
    in.where = where;
    in.modifiers = modifiers;
    pending_.push_back(in);
    // This is the place of the last event queued, which is where the next drag begins.
    last_ = where;
}

// Even steps from the last location, each one an event.
void ScriptPlayer::moves(Point to, int steps, uint32_t modifiers) {
    // Taken before the loop, because mouse changes last_ with each event. From h 10 to h 20 in 4
    // steps the events are at 12, 15, 17 and 20. Multiplying before dividing makes the last one
    // land exactly on the target.
    const Point from = last_;
    for (int i = 1; i <= steps; ++i)
        mouse(ToolkitInput::kMouseDrag,
              Point{int16_t(from.v + (to.v - from.v) * i / steps),
                    int16_t(from.h + (to.h - from.h) * i / steps)},
              modifiers);
}

// Carries out one step; its events go to pending_. False: the step is a
// pause or a check, and the player goes on to the next one.
bool ScriptPlayer::play(const ScriptStep& step) {
    using S = ScriptStep;
    ToolkitInput in;
    in.modifiers = step.modifiers;
    // Script places are H V from the control's top left corner; bounds and events use the window's
    // coordinates.
    auto inControl = [](const OpaqueControlRef* c, Point p) {
        return Point{int16_t(c->bounds.top + p.v), int16_t(c->bounds.left + p.h)};
    };
    // Without a place in the step, the centre is used: bounds 60, 110, 130, 194 (top, left,
    // bottom, right) give v 95 and h 152.
    auto placeIn = [&](const OpaqueControlRef* c) {
        return step.at ? inControl(c, step.where)
                       : Point{int16_t((c->bounds.top + c->bounds.bottom) / 2),
                               int16_t((c->bounds.left + c->bounds.right) / 2)};
    };
    switch (step.kind) {
        case S::kDown: mouse(ToolkitInput::kMouseDown, step.where, step.modifiers); return true;
        case S::kUp: mouse(ToolkitInput::kMouseUp, step.where, step.modifiers); return true;
        case S::kClick:
            mouse(ToolkitInput::kMouseDown, step.where, step.modifiers);
            mouse(ToolkitInput::kMouseUp, step.where, step.modifiers);
            return true;
        case S::kDrag: moves(step.where, step.steps, step.modifiers); return true;
        case S::kDownControl:
            mouse(ToolkitInput::kMouseDown, placeIn(controlOf(step, true)), step.modifiers);
            return true;
        // A release or a move does not need the control shown, because the press before it may
        // have hidden it.
        case S::kUpControl:
            mouse(ToolkitInput::kMouseUp, placeIn(controlOf(step, false)), step.modifiers);
            return true;
        case S::kMoveControl:
            moves(placeIn(controlOf(step, false)), step.steps, step.modifiers);
            return true;
        case S::kClickControl: {
            const Point p = placeIn(controlOf(step, true));
            mouse(ToolkitInput::kMouseDown, p, step.modifiers);
            mouse(ToolkitInput::kMouseUp, p, step.modifiers);
            return true;
        }
        case S::kDragControl: {
            OpaqueControlRef* c = controlOf(step, true);
            // The press also sets last_, so the moves that follow start from this place and not
            // from where the mouse was before.
            mouse(ToolkitInput::kMouseDown, inControl(c, step.from), step.modifiers);
            const Point to = inControl(c, step.where);
            moves(to, step.steps, step.modifiers);
            mouse(ToolkitInput::kMouseUp, to, step.modifiers);
            return true;
        }
        case S::kDragToValue: {
            OpaqueControlRef* c = controlOf(step, true);
            if (c->kind != kToolkitSlider)
                fail(step.line,
                     "drag-control " + controlText(step.control) +
                         " to a value needs a slider; give from H V to H V for other controls");
            // Checked before the place is sought, so that a value out of range gets a message that
            // names the limits.
            if (step.value < c->minimum || step.value > c->maximum)
                fail(step.line, "slider " + controlText(step.control) + " runs from " +
                                    std::to_string(c->minimum) + " to " +
                                    std::to_string(c->maximum) + ": it cannot take " +
                                    std::to_string(step.value));
            int16_t h = 0;
            // Being in range is not enough: on a short slider several values can share one thumb
            // place, and some then have none.
            if (!SliderPlaceOf(c, step.value, &h))
                fail(step.line, "slider " + controlText(step.control) +
                                    " is too short for every value: no place " +
                                    "of its thumb gives " + std::to_string(step.value));
            const int16_t v = int16_t((c->bounds.top + c->bounds.bottom) / 2);
            // The press is on the thumb where it stands now, and the drag runs level through the
            // middle of the slider to the place for the value.
            mouse(ToolkitInput::kMouseDown, Point{v, SliderThumbPlace(c)}, step.modifiers);
            moves(Point{v, h}, step.steps, step.modifiers);
            mouse(ToolkitInput::kMouseUp, Point{v, h}, step.modifiers);
            return true;
        }
        case S::kChoose: {
            OpaqueControlRef* c = controlOf(step, true);
            if (c->kind != kToolkitChoice)
                fail(step.line, "control " + controlText(step.control) + " is not a choice");
            // 0 means that the step gave a text. The loop stops at the first item that matches, so
            // of two items with equal text the upper one is chosen; an item number skips the
            // search.
            int32_t item = step.value;
            for (size_t i = 0; !item && i < c->items.size(); ++i)
                if (platform::MacRomanToUtf8(
                        reinterpret_cast<const unsigned char*>(c->items[i].data()),
                        c->items[i].size()) == step.name)
                    item = int32_t(i + 1);
            Point p{};
            if (!item || !ChoicePlaceOf(c, item, &p))
                fail(step.line, "choice " + controlText(step.control) + " has no item " +
                                    (step.value ? std::to_string(step.value) : quoted(step.name)) +
                                    " (it has " + std::to_string(c->items.size()) + ")");
            // No modifiers are passed, because the choose step does not read any.
            mouse(ToolkitInput::kMouseDown, p, 0);
            mouse(ToolkitInput::kMouseUp, p, 0);
            return true;
        }
        case S::kKey:
            in.kind = ToolkitInput::kKey;
            in.key = uint32_t(step.value);
            pending_.push_back(in);
            return true;
        case S::kCommand:
            in.kind = ToolkitInput::kCommand;
            in.command = step.command;
            pending_.push_back(in);
            return true;
        case S::kClose:
            in.kind = ToolkitInput::kClose;
            pending_.push_back(in);
            return true;
        case S::kAlertAnswer:
            // Only queued for AnswerAlert, so the step has to come before the one that opens the
            // alert. The line is kept for the message if the button turns out to be missing.
            answers_.emplace_back(step.line, DialogItemIndex(step.value));
            return false;
        case S::kWait:
            // Done before the pause, so that changed windows are up to date on screen while the
            // script sleeps.
            PresentDirtyWindows();
            std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
            return false;
        case S::kScreenshot: {
            PresentDirtyWindows();
            OpaqueWindowPtr* w = step.window.empty() ? InputWindow() : WindowNamed(step.window);
            if (!w)
                fail(step.line, "no window " +
                                    (step.window.empty() ? "is open" : quoted(step.window)) +
                                    " to take a screenshot of");
            std::string err;
            // With no folder set, start becomes ./start.png. A name that already ends in .png is
            // left as it is, but the test is case-sensitive: a.PNG becomes a.PNG.png.
            const std::string path = (dir_.empty() ? std::string(".") : dir_) + "/" + step.name +
                                     (step.name.ends_with(".png") ? "" : ".png");
            if (!ToolkitScreenshot(w, path, &err)) fail(step.line, err);
            return false;
        }
        case S::kExpectWindow: {
            OpaqueWindowPtr* w = InputWindow();
            // Compares the window's name and not its title, and only with the window that takes
            // input: a window of that name behind a modal one does not pass.
            if (!w || w->name != step.name)
                fail(step.line,
                     "expected window " + quoted(step.name) + ", but " +
                         (w ? quoted(w->name) + " takes input" : std::string("no window is open")));
            return false;
        }
        case S::kExpectValue: {
            const OpaqueControlRef* c = controlOf(step, false);
            if (c->value != step.value)
                fail(step.line, "expected value " + std::to_string(step.value) + " of " +
                                    controlText(step.control) + ", but it is " +
                                    std::to_string(c->value));
            return false;
        }
        case S::kExpectText: {
            const OpaqueControlRef* c = controlOf(step, false);
            // The control holds MacRoman and the script UTF-8, so the text is converted first. The
            // two must then agree exactly, including case and spaces.
            const std::string text = platform::MacRomanToUtf8(
                reinterpret_cast<const unsigned char*>(c->text.data()), c->text.size());
            if (text != step.name)
                fail(step.line, "expected text " + quoted(step.name) + " of " +
                                    controlText(step.control) + ", but it is " + quoted(text));
            return false;
        }
        case S::kExpectVisible:
        case S::kExpectActive: {
            const OpaqueControlRef* c = controlOf(step, false);
            const bool visible = step.kind == S::kExpectVisible;
            // Active means neither of the two highlight states that mark a control as inactive or
            // disabled; other highlight values, such as a pressed part, count as active.
            const bool is =
                visible ? c->visible
                        : c->hilite != kControlInactivePart && c->hilite != kControlDisabledPart;
            if (is != bool(step.value)) {
                // The first index picks the kind of check and the second the state. yesNo stores
                // only 0 or 1, so step.value can serve as an index.
                const char* words[2][2] = {{"inactive", "active"}, {"hidden", "visible"}};
                fail(step.line, "expected " + controlText(step.control) + " " +
                                    words[visible][step.value] + ", but it is " +
                                    words[visible][is]);
            }
            return false;
        }
    }
    return false;
}

bool ScriptPlayer::Next(ToolkitInput* out, std::string* why) {
    // A step is played only once the events of the step before it have been handed out, so a check
    // sees the state those events led to. Steps that queue nothing are passed over until one does;
    // false comes only when both queues are empty.
    while (pending_.empty()) {
        if (steps_.empty()) {
            *why = "the input script ended";
            return false;
        }
        // A copy, because pop_front destroys the entry while play still needs the step.
        const ScriptStep step = steps_.front();
        steps_.pop_front();
        // The result is not looked at: the loop condition on pending_ decides whether to go on.
        play(step);
    }
    *out = pending_.front();
    pending_.pop_front();
    return true;
}

}  // namespace toolkit
