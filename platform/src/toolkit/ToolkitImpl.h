// ToolkitImpl.h - what windows, controls, events and handlers are inside
// the toolkit, and the interface every display backend implements.
#ifndef PLATFORM_TOOLKITIMPL_H
#define PLATFORM_TOOLKITIMPL_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../base/PortImpl.h"
#include "platform/Alerts.h"
#include "platform/Toolkit.h"

struct OpaqueToolboxObjectClassRef {
    std::string id;
    std::vector<EventTypeSpec> events;
    EventHandlerUPP handler = nullptr;
    void* userData = nullptr;
    bool registered = true;
    bool Handles(OSType cls, uint32_t kind) const {
        for (const EventTypeSpec& e : events)
            if (e.eventClass == cls && e.eventKind == kind) return true;
        return false;
    }
};

struct OpaqueEventHandlerRef {
    OpaqueEventTargetRef* target = nullptr;
    EventHandlerUPP proc = nullptr;
    std::vector<EventTypeSpec> types;
    void* userData = nullptr;
};

// A target holds its handlers, newest last.
struct OpaqueEventTargetRef {
    std::vector<std::unique_ptr<OpaqueEventHandlerRef>> handlers;
};

struct EventParam {
    EventParamType type = 0;
    std::vector<uint8_t> bytes;
};

struct OpaqueEventRef {
    OSType eventClass = 0;
    uint32_t kind = 0;
    int refs = 1;
    std::map<EventParamName, EventParam> params;
};

// What a layout file says of a control, and so what a control starts as.
struct ControlFields {
    ToolkitControlKind kind = kToolkitStaticText;
    ControlID id{0, 0};
    OSType command = 0;
    Rect bounds{};
    int32_t minimum = 0, maximum = 0, value = 0;
    std::string text;                // Mac Roman
    std::vector<std::string> items;  // a choice's options (Mac Roman)
    bool visible = true;
    bool isDefault = false;  // the default push button
    bool bold = false;       // text drawn bold
    uint16_t hilite = 0;
};

struct OpaqueControlRef : ControlFields {
    OpaqueWindowPtr* owner = nullptr;
    ControlActionUPP action = nullptr;
    std::shared_ptr<OpaqueToolboxObjectClassRef> cls;  // custom controls
    OpaqueEventTargetRef target;
};

struct OpaqueWindowPtr {
    std::string name, title;
    Rect bounds{};  // on the screen; the port is (0, 0, width, height)
    OpaqueGrafPort* port = nullptr;
    std::vector<std::unique_ptr<OpaqueControlRef>> controls;
    OpaqueEventTargetRef target;
    bool visible = false;
    bool dirty = true;  // drawn since last shown
    void* backendData = nullptr;
    void* refCon = nullptr;  // the owner's, SetWRefCon
};

// One input event from a backend. Locations are local to `window`, or to
// the innermost modal window when `window` is nil.
struct ToolkitInput {
    enum Kind {
        kMouseDown,
        kMouseUp,
        kMouseDrag,
        kMouseMove,
        kKey,
        kCommand,
        kClose
    } kind = kMouseMove;
    OpaqueWindowPtr* window = nullptr;
    Point where{0, 0};
    uint32_t modifiers = 0;
    OSType command = 0;
    uint32_t key = 0;  // kKey: a kToolkitKey... code
};

// The display backend. A nil slot means "nothing to do".
struct ToolkitBackend {
    const char* name;
    void (*windowShown)(OpaqueWindowPtr* window);
    void (*windowHidden)(OpaqueWindowPtr* window);
    void (*windowDisposed)(OpaqueWindowPtr* window);
    // These areas of the window's port changed (in the port's coordinates,
    // inside it): show them.
    void (*present)(OpaqueWindowPtr* window, const Rect* areas, int count);
    // Waits for the next input. False: there will be none (script ended,
    // display closed); `why` says so for the user.
    bool (*nextInput)(ToolkitInput* out, std::string* why);
    void (*shutdown)();
    // Shows alerts as windows; nil keeps the standard-error presenter.
    AlertPresenter alerts;
    // Writes what the screen shows of the window; nil: the window's port.
    bool (*screenshot)(OpaqueWindowPtr* window, const std::string& path, std::string* error);
    // The size of the screen windows open on; nil: 1280 x 800.
    void (*screenSize)(int* width, int* height);
};

namespace toolkit {

// The ground of every window, under and between its controls.
inline constexpr RGBColor kWindowGround{0xECEC, 0xECEC, 0xECEC};

// ---- state shared by the toolkit's modules ----
ToolkitBackend& Backend();
void SetBackend(const ToolkitBackend& backend);
const ToolkitBackend& HeadlessBackend();   // with no script
std::vector<OpaqueWindowPtr*>& Windows();  // front first
OpaqueWindowPtr* FrontWindow();
OpaqueWindowPtr* InnermostModalWindow();  // nil when no modal loop runs
bool IsWindow(const OpaqueWindowPtr* window);
void MarkDirty(OpaqueWindowPtr* window);
OpaqueWindowPtr* NewWindowRecord(const std::string& name, const std::string& title,
                                 const Rect& bounds);
// Where a window of this size opens over the window it belongs to (the one
// taking input): centred across, a third down; over the screen when there
// is none; kept on the screen.
Rect PlaceOverParent(int width, int height);
void SetLastError(const std::string& error);
// Text for the terminal: control bytes and bytes that are not UTF-8 shown
// as \xHH, so a garbage line cannot drive the terminal; UTF-8 text stays.
std::string Printable(const std::string& bytes);

// ---- events (events.cpp) ----
// Runs `work` now, or when the handler chains that are running have returned.
void WhenNoHandlerRuns(std::function<void()> work);
EventRef NewEvent(OSType cls, uint32_t kind);
void SetParam(EventRef e, EventParamName name, EventParamType type, const void* data, size_t size);
// Sends a control event through the control's handlers and its class.
OSStatus SendControlEvent(OpaqueControlRef* control, EventRef event);
// Builds and sends a command event to the window (from a control's hit).
OSStatus SendCommand(OpaqueWindowPtr* window, OSType command, bool fromControl);

// ---- standard controls (controls_std.cpp, controls_draw.cpp) ----
void DrawStandardControl(OpaqueControlRef* control);
void DrawWindowBackground(OpaqueWindowPtr* window, const Rect& area);
// The part of a standard control under the point (0: none).
ControlPartCode StandardHitTest(OpaqueControlRef* control, Point where);
// The value a slider takes with its thumb at h.
int32_t SliderValueAt(const OpaqueControlRef* control, int16_t h);
// The option of a choice under the point, 1..n, or 0.
int32_t ChoiceItemAt(const OpaqueControlRef* control, Point where);
// Where a slider's thumb is now, and the place h where it gives `value`
// (false when no place does: the slider is shorter than its range).
int16_t SliderThumbPlace(const OpaqueControlRef* control);
bool SliderPlaceOf(const OpaqueControlRef* control, int32_t value, int16_t* h);
// The middle of a choice's option `item` (false when it has no such item).
bool ChoicePlaceOf(const OpaqueControlRef* control, int32_t item, Point* where);

// Adds a control to a window made in code (alerts, the colour picker).
OpaqueControlRef* AddControl(OpaqueWindowPtr* window, ToolkitControlKind kind, const Rect& bounds,
                             const std::string& utf8Text, OSType command, ControlID id);
// A registered class by identifier, or nil.
std::shared_ptr<OpaqueToolboxObjectClassRef> FindClass(const std::string& id);
// Lines the text takes when a static text of that width wraps it.
int WrappedLineCount(const std::string& macRomanText, int width, bool bold);
int TextLineHeight();

// ---- the window backend's alerts and the modal windows made in code ----
DialogItemIndex PresentAlertInWindow(const AlertSpec& alert);

// ---- input (dispatch.cpp) ----
void HandleInput(const ToolkitInput& input);
// The next input, or the end of the process when there is none.
ToolkitInput WaitForInput(const char* waitingFor);
// Shows what was drawn into the window's port since the screen last showed
// it (nothing when it is hidden); and that for every window the toolkit
// drew in.
void PresentDrawn(OpaqueWindowPtr* window);
void PresentDirtyWindows();

}  // namespace toolkit

#endif
