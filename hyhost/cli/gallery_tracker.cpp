// gallery_tracker.cpp - the gallery's custom control class. It takes every
// control event a custom class can: draw, hit test, hit, activate, owning
// window changed and track; the track handler runs its own mouse loop.
#include "gallery_tracker.h"

#include <algorithm>

#include "platform/QuickDraw.h"

namespace {

// There is one such state for the whole class, not one per control: two controls of this class
// would show their squares at the same offset and in the same colour.
struct TrackerState {
    Point offset{40, 40};  // the square's top-left within the control
    RGBColor color{0x2A2A, 0x6A6A, 0xD4D4};
};
TrackerState gState;
// Set by RegisterTracker and written by track; the caller owns the stream, and it is not closed
// here.
FILE* gLog = nullptr;
ToolboxObjectClassRef gClass = nullptr;
constexpr int kSquare = 40;

// Turns the offset within the control into window coordinates. With the control at top 100, left
// 20 and an offset of 40,40 the square spans 140 to 180 down and 60 to 100 across. Drawing and hit
// testing both use it, so the visible square is the one that answers.
Rect squareIn(const Rect& bounds) {
    Rect r{int16_t(bounds.top + gState.offset.v), int16_t(bounds.left + gState.offset.h), 0, 0};
    r.bottom = int16_t(r.top + kSquare);
    r.right = int16_t(r.left + kSquare);
    return r;
}

void draw(ControlRef c) {
    CGrafPtr savedPort;
    GDHandle savedDevice;
    // The caller's port and device are saved here and put back on the last line, as drawing
    // switches to the control's window.
    GetGWorld(&savedPort, &savedDevice);
    SetPortWindowPort(GetControlOwner(c));
    Rect bounds;
    GetControlBounds(c, &bounds);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0}, grid{0xE0E0, 0xE0E0, 0xE0E0};
    RGBBackColor(&white);
    EraseRect(&bounds);
    RGBForeColor(&grid);
    // A line every 20 pixels, with none on the edges: a control from 0 to 100 gets lines at 20,
    // 40, 60 and 80.
    for (int h = bounds.left + 20; h < bounds.right; h += 20) {
        MoveTo(int16_t(h), int16_t(bounds.top + 1));
        LineTo(int16_t(h), int16_t(bounds.bottom - 2));
    }
    // Keeps the square from being painted outside the control.
    ClipRect(&bounds);
    const Rect sq = squareIn(bounds);
    const bool inactive = GetControlHilite(c) == kControlInactivePart;
    RGBForeColor(inactive ? &grid : &gState.color);
    PaintRect(&sq);
    RGBForeColor(&black);
    FrameRect(&sq);
    Rect all;
    GetPortBounds(GetWindowPort(GetControlOwner(c)), &all);
    // The clip is opened to the whole port again before the frame is drawn, so later drawing in
    // this window is not held to the control's rectangle.
    ClipRect(&all);
    FrameRect(&bounds);
    // The code for an inactive control is itself above zero, so it has to be ruled out before the
    // highlight is taken as a press.
    if (GetControlHilite(c) > 0 && !inactive) InvertRect(&sq);
    SetGWorld(savedPort, savedDevice);
}

// Moves the square with the mouse until the button is released. Shift
// keeps it on its row; option doubles the travel.
void track(ControlRef c, Point start, uint32_t modifiers) {
    Rect bounds;
    GetControlBounds(c, &bounds);
    // Each step is worked out from the starting offset and the starting point, not from the step
    // before. A square pushed against an edge therefore lines up with the mouse again when the
    // mouse comes back.
    const Point origin = gState.offset;
    const int factor = (modifiers & optionKey) ? 2 : 1;
    int steps = 0;
    // A highlight of 1 makes draw invert the square while it is held; it is set back to 0 after
    // the loop.
    HiliteControl(c, 1);
    for (;;) {
        Point pt;
        MouseTrackingResult result;
        TrackMouseLocation(GetWindowPort(GetControlOwner(c)), &pt, &result);
        if (result == kMouseTrackingMouseUp) break;
        // Other results neither move the square nor count as steps.
        if (result != kMouseTrackingMouseDragged) continue;
        ++steps;
        // From an offset of 40, a drag from 50 to 65 gives 55, or 70 with the option key.
        int h = origin.h + (pt.h - start.h) * factor;
        int v = (modifiers & shiftKey) ? origin.v : origin.v + (pt.v - start.v) * factor;
        // The square stays wholly inside: in a control 200 wide the offset runs from 0 to 160.
        gState.offset.h = int16_t(std::clamp(h, 0, bounds.right - bounds.left - kSquare));
        gState.offset.v = int16_t(std::clamp(v, 0, bounds.bottom - bounds.top - kSquare));
        // Draws at once, since the loop does not go back to the window's event loop before the
        // button is released.
        Draw1Control(c);
    }
    HiliteControl(c, 0);
    std::fprintf(gLog, "track: %d steps%s%s, square at %d,%d\n", steps,
                 (modifiers & shiftKey) ? ", shift held" : "",
                 (modifiers & optionKey) ? ", option held" : "", gState.offset.h, gState.offset.v);
    std::fflush(gLog);
}

OSStatus handler(EventHandlerCallRef, EventRef event, void*) {
    ControlRef c = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr,
                      &c);
    if (!c) return eventNotHandledErr;
    switch (GetEventKind(event)) {
        case kEventControlDraw:
        case kEventControlActivate:
        case kEventControlOwningWindowChanged: draw(c); return noErr;
        case kEventControlHitTest: {
            Point where;
            GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where,
                              nullptr, &where);
            Rect bounds;
            GetControlBounds(c, &bounds);
            // Only the square answers to a click.
            const Rect sq = squareIn(bounds);
            // Part 1 is the square and 0 is no part. The answer travels back in the event's own
            // parameter, and noErr says just that the question was answered.
            ControlPartCode part = PtInRect(where, &sq) ? 1 : 0;
            SetEventParameter(event, kEventParamControlPart, typeControlPartCode, sizeof part,
                              &part);
            return noErr;
        }
        case kEventControlTrack: {
            Point where;
            uint32_t modifiers = 0;
            GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof where,
                              nullptr, &where);
            GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers,
                              nullptr, &modifiers);
            // Returns only after the mouse button is up, so the whole drag is handled within this
            // one event.
            track(c, where, modifiers);
            return noErr;
        }
        case kEventControlHit: return eventNotHandledErr;  // the window gets the control's command
        default: return eventNotHandledErr;
    }
}

}  // namespace

// Has to run before a window with this control is built. It also puts the square and its colour
// back to their defaults, so nothing carries over from an earlier registration.
OSStatus RegisterTracker(FILE* log) {
    gLog = log;
    gState = TrackerState{};
    static const EventTypeSpec kEvents[] = {
        {kEventClassControl, kEventControlDraw},
        {kEventClassControl, kEventControlHitTest},
        {kEventClassControl, kEventControlHit},
        {kEventClassControl, kEventControlActivate},
        {kEventClassControl, kEventControlOwningWindowChanged},
        {kEventClassControl, kEventControlTrack},
    };
    CFStringRef id = CFStringCreateWithCString(nullptr, kTrackerClassID, kCFStringEncodingUTF8);
    // The 6 is the number of entries in kEvents and has to change with the table.
    const OSStatus err = RegisterToolboxObjectClass(id, nullptr, 6, kEvents,
                                                    NewEventHandlerUPP(handler), nullptr, &gClass);
    CFRelease(id);
    return err;
}

void UnregisterTracker() {
    // The check and the reset below make a second call, or one without a registered class, do
    // nothing.
    if (gClass) UnregisterToolboxObjectClass(gClass);
    gClass = nullptr;
}

void SetTrackerColor(ControlRef tracker, const RGBColor& color) {
    // The colour is stored first because the redraw reads it from gState.
    gState.color = color;
    Draw1Control(tracker);
}
