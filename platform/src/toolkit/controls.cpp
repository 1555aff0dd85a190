// controls.cpp - controls: lookup by (signature, number), values, text,
// visibility, highlight, live actions; custom control classes; NumToString.
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "../base/CFObject.h"
#include "ToolkitImpl.h"

namespace {

// Registered classes, keyed by the UTF-8 text of their class ID. Entries are shared pointers, so
// an erased class object lives on while some other holder still has a share of it.
std::map<std::string, std::shared_ptr<OpaqueToolboxObjectClassRef>> gClasses;

// The entry guard of the calls below that take a control. It tests for null and for a live owner
// window; reading the owner means a non-null c must still point at a control object.
bool isControl(ControlRef c) { return c && toolkit::IsWindow(c->owner); }

// Sends a draw-like control event with the control as its direct object.
OSStatus sendSimple(OpaqueControlRef* c, uint32_t kind) {
    EventRef e = toolkit::NewEvent(kEventClassControl, kind);
    ControlRef ref = c;
    toolkit::SetParam(e, kEventParamDirectObject, typeControlRef, &ref, sizeof ref);
    // The status is kept in a local because the event is released before returning.
    const OSStatus status = toolkit::SendControlEvent(c, e);
    ReleaseEvent(e);
    return status;
}

// Whatever a control drew over is repainted: the window background, then
// the controls in their order.
void redrawArea(OpaqueWindowPtr* w, const Rect& area) {
    toolkit::DrawWindowBackground(w, area);
    for (auto& c : w->controls) {
        // The overlap is only a yes or no answer here. A control that touches the area is redrawn
        // whole, not just the part inside it.
        Rect overlap;
        if (c->visible && SectRect(&c->bounds, &area, &overlap)) Draw1Control(c.get());
    }
}

}  // namespace

namespace toolkit {
// Appends the control to the window's list and draws nothing. List order matters: later controls
// are drawn over earlier ones in redrawArea and are tried first when a click looks for its target.
OpaqueControlRef* AddControl(OpaqueWindowPtr* window, ToolkitControlKind kind, const Rect& bounds,
                             const std::string& utf8Text, OSType command, ControlID id) {
    auto c = std::make_unique<OpaqueControlRef>();
    c->owner = window;
    c->kind = kind;
    c->bounds = bounds;
    c->text = platform::Utf8ToMacRoman(utf8Text);
    c->command = command;
    c->id = id;
    // These ceilings are what SetControl32BitValue clamps to, so a check box moves between 0 and 1
    // and a slider stops at 100 until its maximum is changed.
    if (kind == kToolkitSlider) c->maximum = 100;
    if (kind == kToolkitCheckBox) c->maximum = 1;
    if (kind == kToolkitCustom) c->maximum = INT32_MAX;
    // Taken before the move, which leaves c empty. The window owns the control; the caller gets a
    // plain pointer that does not keep it alive.
    OpaqueControlRef* raw = c.get();
    window->controls.push_back(std::move(c));
    return raw;
}

// Gives the caller a share in the class, or a null pointer when the ID is not registered.
std::shared_ptr<OpaqueToolboxObjectClassRef> FindClass(const std::string& id) {
    const auto it = gClasses.find(id);
    return it == gClasses.end() ? nullptr : it->second;
}
}  // namespace toolkit

extern "C" {

OSStatus RegisterToolboxObjectClass(CFStringRef classID, ToolboxObjectClassRef, ItemCount numEvents,
                                    const EventTypeSpec* eventList, EventHandlerUPP handler,
                                    void* userData, ToolboxObjectClassRef* outClass) {
    // A null event list is accepted only together with a count of zero.
    if (!classID || !handler || (numEvents && !eventList)) return paramErr;
    // A second registration under the same ID is refused and leaves the first one as it was.
    if (gClasses.count(classID->utf8)) return hiObjectClassExistsErr;
    auto cls = std::make_shared<OpaqueToolboxObjectClassRef>();
    cls->id = classID->utf8;
    cls->events.assign(eventList, eventList + numEvents);
    cls->handler = handler;
    cls->userData = userData;
    gClasses[cls->id] = cls;
    // The pointer handed out is borrowed; the map holds the owning share.
    if (outClass) *outClass = cls.get();
    return noErr;
}

OSStatus UnregisterToolboxObjectClass(ToolboxObjectClassRef classRef) {
    // Compares addresses only and never looks inside classRef, so an unknown or null reference
    // simply ends in paramErr.
    for (auto it = gClasses.begin(); it != gClasses.end(); ++it)
        if (it->second.get() == classRef) {
            // The flag is set before the erase, since erasing invalidates the iterator and may
            // drop the last share. The dispatcher tests this flag before it sends hit-test and
            // tracking events.
            it->second->registered = false;  // controls that hold it stop using it
            gClasses.erase(it);
            return noErr;
        }
    return paramErr;
}

OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl) {
    // Cleared before any check, so the caller sees null after every failure. If two controls share
    // an ID, the one added first is found.
    if (outControl) *outControl = nullptr;
    if (!toolkit::IsWindow(window) || !id || !outControl) return paramErr;
    for (auto& c : window->controls)
        if (c->id.signature == id->signature && c->id.id == id->id) {
            *outControl = c.get();
            return noErr;
        }
    return errUnknownControl;
}

OSStatus GetControlID(ControlRef control, ControlID* outID) {
    if (!isControl(control) || !outID) return paramErr;
    *outID = control->id;
    return noErr;
}

// Zero is the answer for an invalid control as well as a possible real value, so callers cannot
// tell the two apart.
int32_t GetControl32BitValue(ControlRef c) { return isControl(c) ? c->value : 0; }
int32_t GetControl32BitMinimum(ControlRef c) { return isControl(c) ? c->minimum : 0; }
int32_t GetControl32BitMaximum(ControlRef c) { return isControl(c) ? c->maximum : 0; }

void SetControl32BitValue(ControlRef c, int32_t value) {
    if (!isControl(c)) return;
    // std::clamp requires its lower bound not to exceed the upper one, so the upper bound is
    // raised to the minimum if needed. With a range of 0 to 100, a request for 130 stores 100.
    value = std::clamp(value, c->minimum, std::max(c->minimum, c->maximum));
    // An unchanged value causes no redraw. The live action is not called from here; the tracking
    // code does that itself.
    if (value == c->value) return;
    c->value = value;
    Draw1Control(c);
}

void SetControl32BitMinimum(ControlRef c, int32_t value) {
    if (!isControl(c)) return;
    // Raising the minimum pushes the other two up with it, keeping minimum <= value and minimum <=
    // maximum. With value 5 and maximum 100, a new minimum of 10 makes the value 10.
    c->minimum = value;
    if (c->maximum < value) c->maximum = value;
    if (c->value < value) c->value = value;
    Draw1Control(c);
}

void SetControl32BitMaximum(ControlRef c, int32_t value) {
    if (!isControl(c)) return;
    // The mirror case: lowering the maximum to 50 pulls a value of 80 down to 50, and the minimum
    // too if it was higher.
    c->maximum = value;
    if (c->minimum > value) c->minimum = value;
    if (c->value > value) c->value = value;
    Draw1Control(c);
}

OSErr SetControlData(ControlRef c, ControlPartCode, OSType tag, Size size, const void* data) {
    if (!isControl(c) || size < 0 || (size && !data)) return paramErr;
    if (tag == kControlStaticTextTextTag) {
        // The bytes are stored as they come, taken as Mac Roman, and need no terminator because
        // the size gives the length.
        c->text.assign(static_cast<const char*>(data), size_t(size));
    } else if (tag == kControlEditTextCFStringTag && size == Size(sizeof(CFStringRef))) {
        CFStringRef s;
        // Copied out bytewise, as data carries no promise of alignment. A null string reference
        // empties the text.
        std::memcpy(&s, data, sizeof s);
        c->text = s ? platform::Utf8ToMacRoman(s->utf8) : std::string();
    } else {
        return errUnknownControl;
    }
    Draw1Control(c);
    return noErr;
}

OSErr GetControlData(ControlRef c, ControlPartCode, OSType tag, Size bufferSize, void* outData,
                     Size* outActualSize) {
    if (!isControl(c)) return paramErr;
    if (tag != kControlStaticTextTextTag) return errUnknownControl;
    // Reports the full length even if the buffer is shorter, so a caller can ask with a null
    // buffer first. With 10 bytes of text and room for 4, 4 bytes are copied and 10 is reported;
    // no terminator is added.
    if (outActualSize) *outActualSize = Size(c->text.size());
    if (outData && bufferSize > 0)
        std::memcpy(outData, c->text.data(), std::min<size_t>(size_t(bufferSize), c->text.size()));
    return noErr;
}

void Draw1Control(ControlRef c) {
    // Hidden controls are filtered here, so callers may change state first and call this without
    // checking visibility.
    if (!isControl(c) || !c->visible) return;
    if (c->kind == kToolkitCustom) {
        sendSimple(c, kEventControlDraw);
    } else {
        toolkit::DrawStandardControl(c);
    }
    // Marks the owner so that the next wait for input presents what was drawn.
    toolkit::MarkDirty(c->owner);
}

void ShowControl(ControlRef c) {
    if (!isControl(c) || c->visible) return;
    // Must be set before drawing, because Draw1Control ignores a hidden control.
    c->visible = true;
    Draw1Control(c);
}

void HideControl(ControlRef c) {
    if (!isControl(c) || !c->visible) return;
    // Cleared before the repaint, so redrawArea leaves this control out and only what lies around
    // it comes back.
    c->visible = false;
    redrawArea(c->owner, c->bounds);
}

Boolean IsControlVisible(ControlRef c) { return isControl(c) && c->visible; }

Rect* GetControlBounds(ControlRef c, Rect* outBounds) {
    if (outBounds) *outBounds = isControl(c) ? c->bounds : Rect{};
    return outBounds;
}

void SetControlBounds(ControlRef c, const Rect* bounds) {
    if (!isControl(c) || !bounds) return;
    // The old place is copied before it is overwritten, as it has to be repainted once the control
    // has moved.
    const Rect old = c->bounds;
    c->bounds = *bounds;
    if (c->visible) {
        redrawArea(c->owner, old);
        Draw1Control(c);
    }
}

uint16_t GetControlHilite(ControlRef c) { return isControl(c) ? c->hilite : 0; }

void HiliteControl(ControlRef c, ControlPartCode part) {
    // The part is compared in its stored 16-bit form, so setting the same highlight again costs no
    // repaint.
    if (!isControl(c) || c->hilite == uint16_t(part)) return;
    c->hilite = uint16_t(part);
    // A custom control that draws nothing when inactive leaves the ground.
    if (c->visible) redrawArea(c->owner, c->bounds);
}

OSStatus ActivateControl(ControlRef c) {
    if (!isControl(c)) return paramErr;
    HiliteControl(c, 0);
    // Sent after the highlight has changed, so a handler already sees the new state. The handler's
    // status is ignored and the call still reports noErr.
    if (c->kind == kToolkitCustom) sendSimple(c, kEventControlActivate);
    return noErr;
}

OSStatus DeactivateControl(ControlRef c) {
    if (!isControl(c)) return paramErr;
    HiliteControl(c, kControlInactivePart);
    if (c->kind == kToolkitCustom) sendSimple(c, kEventControlDeactivate);
    return noErr;
}

WindowRef GetControlOwner(ControlRef c) { return isControl(c) ? c->owner : nullptr; }

// The UPP is the procedure pointer itself, which is why disposing of one has nothing to free.
ControlActionUPP NewControlActionUPP(ControlActionProcPtr proc) { return proc; }
void DisposeControlActionUPP(ControlActionUPP) {}

void SetControlAction(ControlRef c, ControlActionUPP action) {
    if (isControl(c)) c->action = action;
}

OSType GetControlCommandID(ControlRef c) { return isControl(c) ? c->command : 0; }
// An invalid control is reported as static text, so the answer alone does not prove that the
// control exists.
ToolkitControlKind GetControlKind(ControlRef c) {
    return isControl(c) ? c->kind : kToolkitStaticText;
}

void NumToString(int32_t theNum, Str255 theString) {
    if (!theString) return;
    // Digits of the magnitude, from an unsigned value so INT32_MIN works.
    uint32_t mag = theNum < 0 ? 0u - uint32_t(theNum) : uint32_t(theNum);
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are then copied backwards. For -305 the buffer holds 5, 0,
    // 3 and the result is the length 4 followed by "-305". Running the body at least once makes
    // zero come out as "0".
    do {
        digits[n++] = char('0' + mag % 10);
        mag /= 10;
    } while (mag);
    int len = 0;
    // The index is raised before each store, which keeps byte 0 free for the length of the Pascal
    // string.
    if (theNum < 0) theString[++len] = '-';
    while (n) theString[++len] = static_cast<unsigned char>(digits[--n]);
    theString[0] = static_cast<unsigned char>(len);
}

}  // extern "C"
