// dispatch.cpp - input dispatch: clicks become hit tests, tracking, hits
// and commands; application-modal loops; mouse tracking.
#include <cstdio>
#include <cstdlib>

#include "ToolkitImpl.h"
#include "platform/Backend.h"

namespace {

// One running modal loop. RunAppModalLoopForWindow pushes an entry and removes it when it ends, so
// nested calls form a stack whose last entry decides which window takes input. Quitting only sets
// the flag, which the loop sees before it waits again.
struct ModalLoop {
    OpaqueWindowPtr* window;
    bool quit;
};
std::vector<ModalLoop> gLoops;  // innermost last

Point toWindow(const ToolkitInput& in, OpaqueWindowPtr* target) {
    // Input that names no window is taken as relative to the innermost modal window.
    OpaqueWindowPtr* from = in.window ? in.window : toolkit::InnermostModalWindow();
    if (!from || from == target || !target) return in.where;
    Point p = in.where;
    // Shifts by the distance between the two windows' origins. If the source window's left is 100
    // and the target's is 40, h = 10 becomes 70.
    p.h = int16_t(p.h + from->bounds.left - target->bounds.left);
    p.v = int16_t(p.v + from->bounds.top - target->bounds.top);
    return p;
}

ControlPartCode hitTest(OpaqueControlRef* c, Point where, uint32_t modifiers) {
    if (c->kind != kToolkitCustom) return toolkit::StandardHitTest(c, where);
    // Only a class that is still registered and lists this event is asked. Otherwise the whole
    // bounds count as part 1.
    if (c->cls && c->cls->registered && c->cls->Handles(kEventClassControl, kEventControlHitTest)) {
        EventRef e = toolkit::NewEvent(kEventClassControl, kEventControlHitTest);
        ControlRef ref = c;
        toolkit::SetParam(e, kEventParamDirectObject, typeControlRef, &ref, sizeof ref);
        toolkit::SetParam(e, kEventParamMouseLocation, typeQDPoint, &where, sizeof where);
        toolkit::SetParam(e, kEventParamKeyModifiers, typeUInt32, &modifiers, sizeof modifiers);
        ControlPartCode part = 0;
        const OSStatus status = toolkit::SendControlEvent(c, e);
        if (status == noErr)
            GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part,
                              nullptr, &part);
        ReleaseEvent(e);
        // Any answer other than "not handled" is final. An error status leaves part at 0, which
        // counts as a miss and does not fall back to the bounds.
        if (status != eventNotHandledErr) return part;
    }
    return PtInRect(where, &c->bounds) ? 1 : 0;
}

// The platform's own tracking: highlight while held inside, follow a
// slider's thumb with its live action at every step. Answers the part the
// button was released on (0: released outside).
ControlPartCode defaultTrack(OpaqueControlRef* c, ControlPartCode part, Point where) {
    // Kept in a local because a live action may destroy the control together with its window,
    // after which c must not be read.
    OpaqueWindowPtr* owner = c->owner;
    const bool slider = c->kind == kToolkitSlider;
    if (slider) {
        HiliteControl(c, kControlIndicatorPart);
        // The thumb jumps to the pressed point at once, and the action runs before the mouse has
        // moved.
        SetControl32BitValue(c, toolkit::SliderValueAt(c, where.h));
        if (c->action) c->action(c, part);
    } else {
        HiliteControl(c, part);
    }
    bool inside = true;
    for (;;) {
        Point pt;
        uint32_t mods = 0;
        MouseTrackingResult result = 0;
        // Waiting for input presents dirty windows first, so the highlight or thumb drawn so far
        // reaches the screen before this blocks.
        TrackMouseLocationWithModifiers(owner->port, &pt, &mods, &result);
        // Checked before c is used again; answering 0 makes the caller stop without a hit.
        if (!toolkit::IsWindow(owner)) return 0;
        if (result == kMouseTrackingMouseUp) {
            where = pt;
            break;
        }
        if (result != kMouseTrackingMouseDragged) continue;
        if (slider) {
            SetControl32BitValue(c, toolkit::SliderValueAt(c, pt.h));
            if (c->action) c->action(c, part);  // every step, changed or not
            if (!toolkit::IsWindow(owner)) return 0;
            continue;
        }
        // For a choice, "inside" means still over the option that was pressed; moving to a
        // neighbouring option counts as leaving.
        const bool nowInside = c->kind == kToolkitChoice ? toolkit::ChoiceItemAt(c, pt) == part
                                                         : PtInRect(pt, &c->bounds);
        // Redraws only when the pointer crosses the edge, not on every move.
        if (nowInside != inside) {
            inside = nowInside;
            HiliteControl(c, inside ? part : 0);
        }
    }
    HiliteControl(c, 0);
    // A slider counts as hit wherever the button is released, since its value has already followed
    // the pointer.
    if (slider) return part;
    // Decided by the release point itself, not by the last drag seen, because the pointer can have
    // moved in between.
    if (c->kind == kToolkitChoice) return toolkit::ChoiceItemAt(c, where) == part ? part : 0;
    return PtInRect(where, &c->bounds) ? part : 0;
}

// What follows a press that ended on a part: a check box toggles, a choice
// takes the option, the control gets its hit and the window its command.
void pressControl(OpaqueControlRef* c, ControlPartCode part, uint32_t modifiers) {
    OpaqueWindowPtr* owner = c->owner;
    // The value changes before the hit event is sent, so a handler that reads the control sees the
    // new state.
    if (c->kind == kToolkitCheckBox) SetControl32BitValue(c, c->value ? 0 : 1);
    if (c->kind == kToolkitChoice) SetControl32BitValue(c, part);

    EventRef hit = toolkit::NewEvent(kEventClassControl, kEventControlHit);
    ControlRef ref = c;
    toolkit::SetParam(hit, kEventParamDirectObject, typeControlRef, &ref, sizeof ref);
    toolkit::SetParam(hit, kEventParamControlPart, typeControlPartCode, &part, sizeof part);
    toolkit::SetParam(hit, kEventParamKeyModifiers, typeUInt32, &modifiers, sizeof modifiers);
    // Read before the event goes out, because the handler may remove the control.
    const bool standard = c->kind != kToolkitCustom;
    const OSStatus status = toolkit::SendControlEvent(c, hit);
    ReleaseEvent(hit);
    if (!toolkit::IsWindow(owner)) return;
    // The control may be gone if its handler rebuilt the window; look again.
    bool stillThere = false;
    // Compares addresses against the owner's current list without reading through c, which may no
    // longer point at a control.
    for (auto& each : owner->controls) stillThere = stillThere || each.get() == c;
    // A standard control sends its command whatever its hit handler answered. A custom control
    // sends it only if the hit was left unhandled.
    if (stillThere && c->command && (standard || status == eventNotHandledErr))
        toolkit::SendCommand(owner, c->command, true);
}

void clickControl(OpaqueControlRef* c, Point where, uint32_t modifiers) {
    OpaqueWindowPtr* owner = c->owner;
    ControlPartCode part = hitTest(c, where, modifiers);
    if (part == 0) return;
    bool tracked = false;
    // A custom class may track the mouse itself; without such a handler the control gets the
    // platform's own tracking.
    if (c->kind == kToolkitCustom && c->cls && c->cls->registered &&
        c->cls->Handles(kEventClassControl, kEventControlTrack)) {
        EventRef e = toolkit::NewEvent(kEventClassControl, kEventControlTrack);
        ControlRef ref = c;
        toolkit::SetParam(e, kEventParamDirectObject, typeControlRef, &ref, sizeof ref);
        toolkit::SetParam(e, kEventParamMouseLocation, typeQDPoint, &where, sizeof where);
        toolkit::SetParam(e, kEventParamKeyModifiers, typeUInt32, &modifiers, sizeof modifiers);
        toolkit::SetParam(e, kEventParamControlPart, typeControlPartCode, &part, sizeof part);
        const OSStatus status = toolkit::SendControlEvent(c, e);
        // The event went out carrying the pressed part, and the handler can replace it. Reading it
        // back therefore gives the part to act on, with 0 meaning no hit. An error status also
        // counts as tracked.
        if (status != eventNotHandledErr) {
            tracked = true;
            GetEventParameter(e, kEventParamControlPart, typeControlPartCode, nullptr, sizeof part,
                              nullptr, &part);
        }
        ReleaseEvent(e);
        if (!toolkit::IsWindow(owner)) return;
    }
    if (!tracked) part = defaultTrack(c, part, where);
    // Both ways of tracking can run handlers that close the window, so it is checked again before
    // the press is carried out.
    if (part == 0 || !toolkit::IsWindow(owner)) return;

    pressControl(c, part, modifiers);
}

void mouseDown(OpaqueWindowPtr* w, Point where, uint32_t modifiers) {
    // The topmost control under the point that answers to a click.
    for (auto it = w->controls.rbegin(); it != w->controls.rend(); ++it) {
        OpaqueControlRef* c = it->get();
        // Inactive controls, static text and group boxes are passed over, so a click on them
        // reaches an active control lying beneath.
        if (!c->visible || c->hilite == kControlInactivePart || c->hilite == kControlDisabledPart)
            continue;
        if (c->kind == kToolkitStaticText || c->kind == kToolkitGroupBox) continue;
        if (!PtInRect(where, &c->bounds)) continue;
        clickControl(c, where, modifiers);
        // The first candidate ends the search even if its own hit test then reports a miss;
        // nothing below it is tried.
        return;
    }
}

// A key goes to the window's handlers first; unhandled, Return and Enter
// press the default button and Escape cancels.
void keyDown(OpaqueWindowPtr* w, uint32_t key, uint32_t modifiers) {
    EventRef e = toolkit::NewEvent(kEventClassKeyboard, kEventRawKeyDown);
    // Keys outside this list carry a zero character, so a handler has to tell them apart by the
    // key code.
    const char character = key == kToolkitKeyReturn      ? '\r'
                           : key == kToolkitKeyEnter     ? '\x03'
                           : key == kToolkitKeyEscape    ? '\x1B'
                           : key == kToolkitKeyTab       ? '\t'
                           : key == kToolkitKeySpace     ? ' '
                           : key == kToolkitKeyBackspace ? '\b'
                           : key == kToolkitKeyDelete    ? '\x7F'
                           : key == kToolkitKeyLeft      ? '\x1C'
                           : key == kToolkitKeyRight     ? '\x1D'
                           : key == kToolkitKeyUp        ? '\x1E'
                           : key == kToolkitKeyDown      ? '\x1F'
                                                         : '\0';
    toolkit::SetParam(e, kEventParamKeyCode, typeUInt32, &key, sizeof key);
    toolkit::SetParam(e, kEventParamKeyMacCharCodes, typeChar, &character, 1);
    toolkit::SetParam(e, kEventParamKeyModifiers, typeUInt32, &modifiers, sizeof modifiers);
    const OSStatus status = SendEventToEventTarget(e, GetWindowEventTarget(w));
    ReleaseEvent(e);
    // Any status but "not handled" uses up the key. The window is checked because a handler may
    // have closed it.
    if (status != eventNotHandledErr || !toolkit::IsWindow(w)) return;
    if (key == kToolkitKeyEscape) {
        // The same command that a close request sends, so one handler can serve both.
        toolkit::SendCommand(w, kHICommandCancel, false);
        return;
    }
    if (key != kToolkitKeyReturn && key != kToolkitKeyEnter) return;
    for (auto& c : w->controls)
        if (c->isDefault && c->visible && c->hilite != kControlInactivePart &&
            c->hilite != kControlDisabledPart) {
            // Takes the same path as a finished mouse press, but without tracking or highlight.
            pressControl(c.get(), kControlButtonPart, modifiers);
            // Leaves the loop at once, since the press may have changed the list being walked.
            return;
        }
}

}  // namespace

namespace toolkit {

OpaqueWindowPtr* InnermostModalWindow() { return gLoops.empty() ? nullptr : gLoops.back().window; }

void PresentDrawn(OpaqueWindowPtr* w) {
    // Cleared even for a hidden window. That window's drawn area is kept, though, and stays
    // pending until it is presented while visible.
    w->dirty = false;
    platform::DrawnArea& drawn = w->port->drawn;
    if (!w->visible || drawn.Empty()) return;
    if (Backend().present) Backend().present(w, drawn.Rects(), drawn.Count());
    // Emptied whether or not the backend has a present function, so the area does not grow without
    // end.
    drawn.Clear();
}

void PresentDirtyWindows() {
    for (OpaqueWindowPtr* w : Windows())
        if (w->dirty) PresentDrawn(w);
}

ToolkitInput WaitForInput(const char* waitingFor) {
    // Drawing collects while input is handled and is shown here, just before the program may
    // block.
    PresentDirtyWindows();
    ToolkitInput in;
    std::string why;
    // Returns only with real input. When the backend has none, the process ends here, so callers
    // need no failure case.
    if (Backend().nextInput && Backend().nextInput(&in, &why)) return in;
    if (why.empty()) why = "there is no more input";
    std::fprintf(stderr, "toolkit: %s while %s; ending.\n", why.c_str(), waitingFor);
    // _Exit runs no destructors or exit handlers and need not flush streams, so all open output is
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(kToolkitInputEndedStatus);
}

void HandleInput(const ToolkitInput& in) {
    OpaqueWindowPtr* modal = InnermostModalWindow();
    // An explicit window comes first, then the innermost modal window, then the front one.
    OpaqueWindowPtr* target = in.window ? in.window : (modal ? modal : FrontWindow());
    if (!target || !IsWindow(target)) return;
    if (modal && target != modal) return;  // the modal window alone takes input
    switch (in.kind) {
        case ToolkitInput::kCommand: SendCommand(target, in.command, false); break;
        case ToolkitInput::kKey: keyDown(target, in.key, in.modifiers); break;
        // Closing is only a request: the window gets a cancel command and is not destroyed here.
        case ToolkitInput::kClose: SendCommand(target, kHICommandCancel, false); break;
        case ToolkitInput::kMouseDown: mouseDown(target, toWindow(in, target), in.modifiers); break;
        default: break;  // moves and releases outside tracking change nothing
    }
}

}  // namespace toolkit

extern "C" {

OSStatus RunAppModalLoopForWindow(WindowRef window) {
    if (!toolkit::IsWindow(window)) return paramErr;
    gLoops.push_back({window, false});
    // An index and not a reference, because a nested loop may push another entry and make the
    // vector reallocate.
    const size_t mine = gLoops.size() - 1;
    // Built once, while the window is known to exist; the string must outlive every wait that uses
    // its characters.
    const std::string waiting = "the modal loop of window \"" + window->name + "\" waits";
    // The loop ends on a quit request or when its window is gone. Both are tested after each
    // input, as handling one can cause either.
    while (!gLoops[mine].quit && toolkit::IsWindow(window))
        toolkit::HandleInput(toolkit::WaitForInput(waiting.c_str()));
    // Nested loops have already returned by now, so the last entry is this loop's own.
    gLoops.pop_back();
    return noErr;
}

OSStatus QuitAppModalLoopForWindow(WindowRef window) {
    bool found = false;
    for (ModalLoop& loop : gLoops)
        if (loop.window == window) loop.quit = found = true;
    return found ? noErr : paramErr;
}

OSStatus TrackMouseLocationWithModifiers(GrafPtr inPort, Point* outPt, uint32_t* outModifiers,
                                         MouseTrackingResult* outResult) {
    OpaqueWindowPtr* w = GetWindowFromPort(inPort);
    // Without a window for the given port, the current port's window is used. If that fails too,
    // toWindow returns the point unchanged.
    if (!w) {
        CGrafPtr port;
        GDHandle device;
        GetGWorld(&port, &device);
        w = GetWindowFromPort(port);
    }
    for (;;) {
        const ToolkitInput in = toolkit::WaitForInput("a control tracks the mouse");
        MouseTrackingResult result;
        switch (in.kind) {
            case ToolkitInput::kMouseUp: result = kMouseTrackingMouseUp; break;
            case ToolkitInput::kMouseDrag: result = kMouseTrackingMouseDragged; break;
            // Plain moves are reported as drags, so tracking also follows a backend that sends
            // moves while the button is held.
            case ToolkitInput::kMouseMove: result = kMouseTrackingMouseDragged; break;
            case ToolkitInput::kMouseDown: result = kMouseTrackingMouseDown; break;
            default: continue;  // commands wait until the button is up
        }
        // The point is given relative to the tracked window, even when the input came from another
        // one. Each of the three results may be declined with null.
        if (outPt) *outPt = toWindow(in, w);
        if (outModifiers) *outModifiers = in.modifiers;
        if (outResult) *outResult = result;
        return noErr;
    }
}

OSStatus TrackMouseLocation(GrafPtr inPort, Point* outPt, MouseTrackingResult* outResult) {
    return TrackMouseLocationWithModifiers(inPort, outPt, nullptr, outResult);
}

}  // extern "C"
