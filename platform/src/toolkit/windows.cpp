// windows.cpp - windows: their records, ports, showing, ordering and
// disposal; the toolkit's shared state.
#include <algorithm>

#include "ToolkitImpl.h"

namespace {

// Keeps the list of live windows and answers the window calls from it. NewWindowRecord makes a
// record and its port and enters it; DisposeWindow takes it out at once but leaves the freeing to
// WhenNoHandlerRuns. The C calls that take a window look it up here first, and for a pointer not
// found they do nothing or return an empty or error answer. Drawing goes into the window's port,
// and the Backend hooks, each tested for null before use, are told of showing, hiding and
// disposal.
std::vector<OpaqueWindowPtr*> gWindows;  // front first
std::string gLastError;

}  // namespace

namespace toolkit {

std::vector<OpaqueWindowPtr*>& Windows() { return gWindows; }
OpaqueWindowPtr* FrontWindow() {
    for (OpaqueWindowPtr* w : gWindows)
        if (w->visible) return w;
    return nullptr;
}
// Compares pointers without following them, so it may be asked about a record already freed.
bool IsWindow(const OpaqueWindowPtr* window) {
    return std::find(gWindows.begin(), gWindows.end(), window) != gWindows.end();
}
void SetLastError(const std::string& error) { gLastError = error; }

void MarkDirty(OpaqueWindowPtr* window) {
    if (window) window->dirty = true;
}

OpaqueWindowPtr* NewWindowRecord(const std::string& name, const std::string& title,
                                 const Rect& bounds) {
    auto* w = new OpaqueWindowPtr;
    w->name = name;
    w->title = title;
    w->bounds = bounds;
    // The port has its own coordinates from 0, 0: bounds of top 166, left 440, bottom 466, right
    // 840 give a port 300 high and 400 wide.
    Rect local{0, 0, int16_t(bounds.bottom - bounds.top), int16_t(bounds.right - bounds.left)};
    w->port = platform::NewPortForPixels(local, false);
    if (!w->port) {
        delete w;
        return nullptr;
    }
    // GetWindowFromPort finds its way back through this link.
    w->port->ownerWindow = w;
    // Goes in at the back; SelectWindow is what brings a window to the front.
    gWindows.push_back(w);
    return w;
}

// Centres across the parent and leaves a third of the spare height above. With no parent on a 1280
// x 800 screen, a 400 x 300 window gets left (1280 - 400) / 2 = 440 and top (800 - 300) / 3 = 166.
Rect PlaceOverParent(int width, int height) {
    int screenW = 1280, screenH = 800;
    if (Backend().screenSize) Backend().screenSize(&screenW, &screenH);
    OpaqueWindowPtr* parent = InnermostModalWindow();
    if (!parent) parent = FrontWindow();
    const Rect over =
        parent ? parent->bounds
               : Rect{0, 0, int16_t(std::min(screenH, 32767)), int16_t(std::min(screenW, 32767))};
    int left = over.left + (over.right - over.left - width) / 2;
    int top = over.top + (over.bottom - over.top - height) / 3;
    // The inner max keeps the upper limit from falling below 0, which std::clamp requires; a
    // window wider than the screen starts at 0.
    left = std::clamp(left, 0, std::max(0, screenW - width));
    top = std::clamp(top, 0, std::max(0, screenH - height));
    return Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

void DrawWindowBackground(OpaqueWindowPtr* window, const Rect& area) {
    CGrafPtr savedPort;
    GDHandle savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(window->port, nullptr);
    // The back colour belongs to the port, so it is read after the switch to the window's port and
    // put back before leaving it.
    RGBColor savedBack;
    GetBackColor(&savedBack);
    RGBBackColor(&kWindowGround);
    EraseRect(&area);
    RGBBackColor(&savedBack);
    SetGWorld(savedPort, savedDevice);
    MarkDirty(window);
}

}  // namespace toolkit

const char* ToolkitLastError() { return gLastError.c_str(); }

extern "C" {

WindowRef NewToolkitWindow(const char* name, const char* utf8Title, int16_t width, int16_t height) {
    if (width <= 0 || height <= 0 || width > kToolkitMaxWindowSide ||
        height > kToolkitMaxWindowSide)
        return nullptr;
    return toolkit::NewWindowRecord(name ? name : "", utf8Title ? utf8Title : "",
                                    toolkit::PlaceOverParent(width, height));
}

void ShowWindow(WindowRef window) {
    if (!toolkit::IsWindow(window) || window->visible) return;
    window->visible = true;
    // Drawn before the backend hears of the window, so its first showing already has contents.
    DrawControls(window);
    if (toolkit::Backend().windowShown) toolkit::Backend().windowShown(window);
}

void HideWindow(WindowRef window) {
    if (!toolkit::IsWindow(window) || !window->visible) return;
    window->visible = false;
    if (toolkit::Backend().windowHidden) toolkit::Backend().windowHidden(window);
}

Boolean IsWindowVisible(WindowRef window) { return toolkit::IsWindow(window) && window->visible; }

void SelectWindow(WindowRef window) {
    auto it = std::find(gWindows.begin(), gWindows.end(), window);
    if (it == gWindows.end()) return;
    gWindows.erase(it);
    gWindows.insert(gWindows.begin(), window);
    // The same hook as for showing, called again for a window already visible; a hidden one only
    // changes its place in the list.
    if (window->visible && toolkit::Backend().windowShown) toolkit::Backend().windowShown(window);
}

void DisposeWindow(WindowRef window) {
    auto it = std::find(gWindows.begin(), gWindows.end(), window);
    if (it == gWindows.end()) return;
    // From here IsWindow is false for this window, so calls made while it is being torn down, or a
    // second disposal, have no effect.
    gWindows.erase(it);
    QuitAppModalLoopForWindow(window);  // a loop still running for it ends
    if (toolkit::Backend().windowDisposed) toolkit::Backend().windowDisposed(window);
    CGrafPtr port;
    GDHandle device;
    GetGWorld(&port, &device);
    // The current port must not stay one that is about to be disposed of.
    if (port == window->port) SetGWorld(nullptr, nullptr);
    // A handler of this window may still be on the stack.
    toolkit::WhenNoHandlerRuns([window] {
        // The port goes first, since its pointer is read from the record.
        platform::DisposePort(window->port);
        delete window;
    });
}

// The region code is ignored: whichever is asked for, the answer is the record's bounds.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode, Rect* globalBounds) {
    if (!toolkit::IsWindow(window) || !globalBounds) return paramErr;
    *globalBounds = window->bounds;
    return noErr;
}

CGrafPtr GetWindowPort(WindowRef window) {
    return toolkit::IsWindow(window) ? window->port : nullptr;
}

void SetPortWindowPort(WindowRef window) {
    if (toolkit::IsWindow(window)) SetPort(window->port);
}

WindowRef GetWindowFromPort(CGrafPtr port) {
    return port && !port->isOffscreen ? static_cast<OpaqueWindowPtr*>(port->ownerWindow) : nullptr;
}

void QDFlushPortBuffer(CGrafPtr port, RgnHandle) {
    OpaqueWindowPtr* w = GetWindowFromPort(port);
    if (toolkit::IsWindow(w)) toolkit::PresentDrawn(w);
}

const char* GetWindowName(WindowRef window) {
    return toolkit::IsWindow(window) ? window->name.c_str() : "";
}
// The pointer is into the record's own string; it does not outlive the record or a change of
// title.
const char* GetWindowTitleC(WindowRef window) {
    return toolkit::IsWindow(window) ? window->title.c_str() : "";
}
void SetWindowTitleC(WindowRef window, const char* utf8Title) {
    if (!toolkit::IsWindow(window)) return;
    window->title = utf8Title ? utf8Title : "";
    if (window->visible && toolkit::Backend().windowShown) toolkit::Backend().windowShown(window);
}

void SetWRefCon(WindowRef window, SRefCon data) {
    if (toolkit::IsWindow(window)) window->refCon = data;
}
SRefCon GetWRefCon(WindowRef window) {
    return toolkit::IsWindow(window) ? window->refCon : nullptr;
}

void DrawControls(WindowRef window) {
    if (!toolkit::IsWindow(window)) return;
    Rect all;
    GetPortBounds(window->port, &all);
    // The background covers the whole port, so it has to come before the controls.
    toolkit::DrawWindowBackground(window, all);
    for (auto& c : window->controls)
        if (c->visible) Draw1Control(c.get());
}

}  // extern "C"
