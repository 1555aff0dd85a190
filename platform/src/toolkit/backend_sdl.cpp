// backend_sdl.cpp - the window backend: each shown window is an SDL2
// window whose surface shows the window's port; mouse buttons, motion,
// shift and option (alt) come in as input. A script, when given, is fed
// in through SDL's own event queue.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "Script.h"
#include "platform/PNGFile.h"

namespace toolkit {

namespace {

struct SDLState {
    std::map<OpaqueWindowPtr*, SDL_Window*> windows;
    bool scripted = false;
    ScriptPlayer script;
    bool buttonDown = false;
    OpaqueWindowPtr* focused = nullptr;  // the window last given the keyboard
    // The modifier keys as the events taken off the queue so far leave
    // them. SDL_GetModState() is already past every event it has read in,
    // so a press would take keys pressed or let go after it.
    uint16_t keyMods = KMOD_NONE;
    uint32_t scriptedModsEvent = 0;  // a script step's keys, queued before its event
};
SDLState* gSDL = nullptr;

OpaqueWindowPtr* windowOf(uint32_t id) {
    for (auto& [w, sdl] : gSDL->windows)
        if (SDL_GetWindowID(sdl) == id) return w;
    return nullptr;
}

// Copies the areas of the port into the window's surface and shows only
// those: a slider step changes the slider, its label and the preview, not
// the whole window.
void present(OpaqueWindowPtr* w, const Rect* areas, int count) {
    const auto it = gSDL->windows.find(w);
    if (it == gSDL->windows.end()) return;
    SDL_Surface* screen = SDL_GetWindowSurface(it->second);
    if (!screen) return;
    const PixMap& pm = w->port->pixMap;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
        pm.baseAddr, pm.bounds.right - pm.bounds.left, pm.bounds.bottom - pm.bounds.top, 32,
        pm.rowBytes, SDL_PIXELFORMAT_ARGB32);
    if (!src) return;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);  // the port's alpha bytes mean nothing here
    SDL_Rect rects[platform::DrawnArea::kMaxRects];
    int shown = 0;
    for (int i = 0; i < count && shown < platform::DrawnArea::kMaxRects; ++i) {
        SDL_Rect r{areas[i].left - pm.bounds.left, areas[i].top - pm.bounds.top,
                   areas[i].right - areas[i].left, areas[i].bottom - areas[i].top};
        SDL_Rect dst = r;
        if (r.w <= 0 || r.h <= 0 || SDL_BlitSurface(src, &r, screen, &dst) != 0) continue;
        rects[shown++] = dst;
    }
    SDL_FreeSurface(src);
    if (shown > 0) SDL_UpdateWindowSurfaceRects(it->second, rects, shown);
}

// The whole window: when it is shown, exposed or given another size.
void presentAll(OpaqueWindowPtr* w) {
    const auto it = gSDL->windows.find(w);
    if (it == gSDL->windows.end()) return;
    SDL_Surface* screen = SDL_GetWindowSurface(it->second);
    if (!screen) return;
    const Rect all = w->port->pixMap.bounds;
    // A window manager may have made the window larger than its port: what
    // lies beyond is the window's ground, not whatever the new surface held.
    const bool larger = screen->w > all.right - all.left || screen->h > all.bottom - all.top;
    if (larger)
        SDL_FillRect(screen, nullptr,
                     SDL_MapRGB(screen->format, kWindowGround.red >> 8, kWindowGround.green >> 8,
                                kWindowGround.blue >> 8));
    present(w, &all, 1);
    if (larger) SDL_UpdateWindowSurface(it->second);
    w->port->drawn.Clear();
}

void shown(OpaqueWindowPtr* w) {
    auto it = gSDL->windows.find(w);
    if (it == gSDL->windows.end()) {
        SDL_Window* sdl = SDL_CreateWindow(w->title.c_str(), w->bounds.left, w->bounds.top,
                                           w->bounds.right - w->bounds.left,
                                           w->bounds.bottom - w->bounds.top, SDL_WINDOW_SHOWN);
        if (!sdl) {
            SDL_Log("cannot open window \"%s\": %s", w->title.c_str(), SDL_GetError());
            return;
        }
        it = gSDL->windows.emplace(w, sdl).first;
    } else {
        SDL_SetWindowTitle(it->second, w->title.c_str());
        SDL_ShowWindow(it->second);
    }
    SDL_RaiseWindow(it->second);
    presentAll(w);
}

void hidden(OpaqueWindowPtr* w) {
    const auto it = gSDL->windows.find(w);
    if (it != gSDL->windows.end()) SDL_HideWindow(it->second);
}

void disposed(OpaqueWindowPtr* w) {
    if (gSDL->focused == w) gSDL->focused = nullptr;
    const auto it = gSDL->windows.find(w);
    if (it == gSDL->windows.end()) return;
    SDL_DestroyWindow(it->second);
    gSDL->windows.erase(it);
}

const struct {
    SDL_Keycode sdl;
    uint32_t key;
} kKeys[] = {
    {SDLK_RETURN, kToolkitKeyReturn}, {SDLK_KP_ENTER, kToolkitKeyEnter},
    {SDLK_ESCAPE, kToolkitKeyEscape}, {SDLK_TAB, kToolkitKeyTab},
    {SDLK_SPACE, kToolkitKeySpace},   {SDLK_BACKSPACE, kToolkitKeyBackspace},
    {SDLK_DELETE, kToolkitKeyDelete}, {SDLK_LEFT, kToolkitKeyLeft},
    {SDLK_RIGHT, kToolkitKeyRight},   {SDLK_UP, kToolkitKeyUp},
    {SDLK_DOWN, kToolkitKeyDown},
};

uint32_t modifiersOf(uint16_t m) {
    uint32_t out = 0;
    if (m & KMOD_SHIFT) out |= shiftKey;
    if (m & KMOD_ALT) out |= optionKey;
    if (m & KMOD_CTRL) out |= controlKey;
    if (m & KMOD_GUI) out |= cmdKey;
    return out;
}

uint16_t sdlModifiers(uint32_t m) {
    int out = KMOD_NONE;
    if (m & shiftKey) out |= KMOD_LSHIFT;
    if (m & optionKey) out |= KMOD_LALT;
    if (m & controlKey) out |= KMOD_LCTRL;
    if (m & cmdKey) out |= KMOD_LGUI;
    return uint16_t(out);
}

// A script's mouse or key step becomes an SDL event, so it takes the same
// road as a person's click or key.
bool pushScripted(const ToolkitInput& in) {
    OpaqueWindowPtr* w = in.window ? in.window : InputWindow();
    const auto it = w ? gSDL->windows.find(w) : gSDL->windows.end();
    if (it == gSDL->windows.end()) return false;
    if (gSDL->scriptedModsEvent != uint32_t(-1)) {
        SDL_Event keys{};
        keys.type = gSDL->scriptedModsEvent;
        keys.user.code = sdlModifiers(in.modifiers);
        if (SDL_PushEvent(&keys) != 1) return false;
    }
    SDL_Event e{};
    if (in.kind == ToolkitInput::kKey) {
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(it->second);
        e.key.state = SDL_PRESSED;
        e.key.keysym.mod = sdlModifiers(in.modifiers);
        for (const auto& k : kKeys)
            if (k.key == in.key) e.key.keysym.sym = k.sdl;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
    } else if (in.kind == ToolkitInput::kMouseDrag || in.kind == ToolkitInput::kMouseMove) {
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(it->second);
        e.motion.x = in.where.h;
        e.motion.y = in.where.v;
        e.motion.state = gSDL->buttonDown ? SDL_BUTTON_LMASK : 0;
    } else {
        e.type = in.kind == ToolkitInput::kMouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(it->second);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = in.where.h;
        e.button.y = in.where.v;
        e.button.clicks = 1;
    }
    return SDL_PushEvent(&e) == 1;
}

// A key the toolkit knows goes to the window that takes input.
bool keyInput(const SDL_KeyboardEvent& key, ToolkitInput* out) {
    if (key.repeat) return false;  // a held Return presses its button once
    for (const auto& k : kKeys)
        if (k.sdl == key.keysym.sym) {
            out->kind = ToolkitInput::kKey;
            out->key = k.key;
            out->modifiers = modifiersOf(key.keysym.mod);
            return InputWindow() != nullptr;
        }
    return false;
}

bool translate(const SDL_Event& e, ToolkitInput* out, std::string* why) {
    if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) gSDL->keyMods = e.key.keysym.mod;
    if (e.type == gSDL->scriptedModsEvent) gSDL->keyMods = uint16_t(e.user.code);
    out->modifiers = modifiersOf(gSDL->keyMods);
    switch (e.type) {
        case SDL_QUIT: out->kind = ToolkitInput::kClose; return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out->kind = ToolkitInput::kClose;
                out->window = windowOf(e.window.windowID);
                return out->window != nullptr;
            }
            // Moved by a person or the window manager: the window is where
            // they put it, so what opens over it next opens there.
            if (e.window.event == SDL_WINDOWEVENT_MOVED) {
                if (OpaqueWindowPtr* w = windowOf(e.window.windowID)) {
                    const int width = w->bounds.right - w->bounds.left,
                              height = w->bounds.bottom - w->bounds.top;
                    w->bounds =
                        Rect{int16_t(e.window.data2), int16_t(e.window.data1),
                             int16_t(e.window.data2 + height), int16_t(e.window.data1 + width)};
                }
                return false;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (OpaqueWindowPtr* w = windowOf(e.window.windowID)) presentAll(w);
            }
            return false;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            gSDL->buttonDown = e.type == SDL_MOUSEBUTTONDOWN;
            out->kind = gSDL->buttonDown ? ToolkitInput::kMouseDown : ToolkitInput::kMouseUp;
            out->window = windowOf(e.button.windowID);
            out->where = Point{int16_t(e.button.y), int16_t(e.button.x)};
            return out->window != nullptr;
        case SDL_MOUSEMOTION:
            out->kind = (e.motion.state & SDL_BUTTON_LMASK) ? ToolkitInput::kMouseDrag
                                                            : ToolkitInput::kMouseMove;
            out->window = windowOf(e.motion.windowID);
            out->where = Point{int16_t(e.motion.y), int16_t(e.motion.x)};
            return out->window != nullptr && out->kind == ToolkitInput::kMouseDrag;
        case SDL_KEYDOWN: return keyInput(e.key, out);
        default: (void)why; return false;
    }
}

// The keyboard follows the window that takes input: when a modal window
// closes, the window under it gets the keys again (the X server would give
// them to no one).
void followInput() {
    OpaqueWindowPtr* w = InputWindow();
    if (w == gSDL->focused) return;
    gSDL->focused = w;
    const auto it = w ? gSDL->windows.find(w) : gSDL->windows.end();
    if (it == gSDL->windows.end() || !w->visible) return;
    SDL_RaiseWindow(it->second);
    SDL_SetWindowInputFocus(it->second);
}

bool next(ToolkitInput* out, std::string* why) {
    followInput();
    for (;;) {
        SDL_Event e;
        // What is queued goes first; then the script's next step, or a wait
        // for the person at the screen.
        if (SDL_PollEvent(&e)) {
            if (translate(e, out, why)) return true;
            continue;
        }
        if (gSDL->scripted) {
            ToolkitInput in;
            if (!gSDL->script.Next(&in, why)) return false;
            const bool viaSDL =
                in.kind != ToolkitInput::kCommand && in.kind != ToolkitInput::kClose;
            if (!viaSDL || !pushScripted(in)) {
                *out = in;
                return true;
            }
            continue;
        }
        if (gSDL->windows.empty()) {
            *why = "no window is open to take input";
            return false;
        }
        SDL_WaitEventTimeout(nullptr, 100);
    }
}

// What the SDL window shows, read back from its surface.
bool screenshot(OpaqueWindowPtr* w, const std::string& path, std::string* error) {
    const auto it = gSDL->windows.find(w);
    if (it == gSDL->windows.end()) return PlatformWritePortPNG(path, w->port, error);
    // A size the window manager gave it is known once events are pumped;
    // the new surface is drawn before it is read.
    SDL_PumpEvents();
    int width = 0, height = 0;
    SDL_GetWindowSize(it->second, &width, &height);
    if (width != w->port->pixMap.bounds.right - w->port->pixMap.bounds.left ||
        height != w->port->pixMap.bounds.bottom - w->port->pixMap.bounds.top)
        presentAll(w);
    SDL_Surface* screen = SDL_GetWindowSurface(it->second);
    SDL_Surface* argb =
        screen ? SDL_ConvertSurfaceFormat(screen, SDL_PIXELFORMAT_ARGB32, 0) : nullptr;
    if (!argb) {
        if (error) *error = std::string("cannot read the window back: ") + SDL_GetError();
        return false;
    }
    const bool ok = PlatformWritePNG(path, argb->pixels, argb->w, argb->h, argb->pitch, error);
    SDL_FreeSurface(argb);
    return ok;
}

// All the displays together, so a window over one on the right stays there.
void screenSize(int* width, int* height) {
    int w = 0, h = 0;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) != 0) continue;
        w = std::max(w, r.x + r.w);
        h = std::max(h, r.y + r.h);
    }
    if (w > 0 && h > 0) {
        *width = w;
        *height = h;
    }
}

void shutdown() {
    if (!gSDL) return;
    if (gSDL->scripted) {
        gSDL->script.ReportUnplayed();
        SetAlertScript(nullptr);
    }
    for (auto& [w, sdl] : gSDL->windows) SDL_DestroyWindow(sdl);
    delete gSDL;
    gSDL = nullptr;
    SDL_Quit();  // all of it, so its helpers (D-Bus, the display) let go too
}

// Which display was asked for and did not answer, in words.
std::string unanswered() {
    std::string out;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = SDL_getenv(name))
            out += (out.empty() ? "" : ", ") + std::string(name) + "=" + Printable(value);
    return (out.empty() ? std::string("no DISPLAY") : out) + " does not answer";
}

std::string noDisplayOpened() {
    return "no display could be opened (" + unanswered() +
           "): run it in a desktop session or under xvfb-run, or use --ui headless";
}

bool isBlind(const std::string& driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

// Starts SDL's video on the display; `driver` says which driver it took.
bool openDisplay(const char* asked, std::string* driver, std::string* error) {
    // With no session bus known (xvfb-run, ssh -X), D-Bus would start a bus
    // of its own for SDL's input method helpers, one that outlives us.
    // Nothing here needs it: it is turned off for the start alone.
    const bool noBus = !SDL_getenv("DBUS_SESSION_BUS_ADDRESS");
    // An X server whose last client has just left resets itself and drops
    // the connections that come meanwhile (Xvfb does by default): a display
    // that is there but does not answer is tried again for a moment.
    const bool displaySet = SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY");
    // With only an X display named, SDL would go on to its Wayland driver
    // after X fails, and libwayland prints its own complaint on every try:
    // the X driver alone is asked for, so the one line that matters is ours.
    const bool onlyX = !asked && SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, onlyX ? "x11" : nullptr);
    for (int attempt = 1;; ++attempt) {
        if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
        *driver = started == 0 && SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const bool missed = started != 0 || (isBlind(*driver) && !(asked && *driver == asked));
        if (!missed || !displaySet || attempt == 6) {
            if (started == 0) return true;
            *error = displaySet && !asked
                         ? noDisplayOpened()
                         : std::string("cannot open the display: ") + SDL_GetError();
            SDL_Quit();
            return false;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(Uint32(50 * attempt));
    }
}

}  // namespace

}  // namespace toolkit

// The module's one entry point, looked up by name (backend.cpp).
extern "C" bool ZorStartSDLBackend(const std::deque<toolkit::ScriptStep>* script,
                                   const std::string& screenshotDir, const std::string& scriptName,
                                   ToolkitBackend* out, std::string* error) {
    using namespace toolkit;
    // Ctrl-C in the terminal ends the host as it always does.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        *error =
            "no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set): run it in a "
            "desktop "
            "session or under xvfb-run, or use --ui headless";
        return false;
    }
    std::string driver;
    if (!openDisplay(asked, &driver, error)) return false;
    // On X a window's surface is its own shared image, and an update sends
    // the changed rows alone; SDL's default there, a texture drawn anew
    // through GL at every update, costs milliseconds a step.
    if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // With no display SDL falls back to drivers that show nothing: no one
    // could ever give such windows input. They serve a script when asked
    // for by name (SDL_VIDEODRIVER=offscreen).
    if (isBlind(driver)) {
        const bool chosen = asked && driver == asked;
        if (!chosen || !script) {
            *error = chosen
                         ? "the \"" + driver +
                               "\" video driver shows no window: give a --script, or use a display"
                         : noDisplayOpened();
            SDL_Quit();
            return false;
        }
    }
    gSDL = new SDLState;
    gSDL->scripted = script != nullptr;
    gSDL->keyMods = uint16_t(SDL_GetModState());
    gSDL->scriptedModsEvent = script ? SDL_RegisterEvents(1) : uint32_t(-1);
    if (script) {
        gSDL->script.Load(*script, screenshotDir, scriptName);
        SetAlertScript(&gSDL->script);
    }
    // A script answers its alerts as it does headless, so its next steps
    // go where they would go there; a person gets alert windows.
    *out = ToolkitBackend{
        "window",   shown,     hidden,   disposed,
        present,    next,      shutdown, script ? PresentScriptedAlert : PresentAlertInWindow,
        screenshot, screenSize};
    return true;
}
