// backend_sdl.cpp - the window backend: each shown window is an SDL2
// window whose surface shows the window's port; mouse buttons, motion,
// shift and option (alt) come in as input. A script, when given, is fed
// in through SDL's own event queue.
#include <SDL.h>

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
};
SDLState* gSDL = nullptr;

OpaqueWindowPtr* windowOf(uint32_t id) {
    for (auto& [w, sdl] : gSDL->windows)
        if (SDL_GetWindowID(sdl) == id) return w;
    return nullptr;
}

uint32_t modifiers() {
    const SDL_Keymod m = SDL_GetModState();
    uint32_t out = 0;
    if (m & KMOD_SHIFT) out |= shiftKey;
    if (m & KMOD_ALT) out |= optionKey;
    if (m & KMOD_CTRL) out |= controlKey;
    if (m & KMOD_GUI) out |= cmdKey;
    return out;
}

void present(OpaqueWindowPtr* w) {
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
    SDL_BlitSurface(src, nullptr, screen, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(it->second);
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
    present(w);
}

void hidden(OpaqueWindowPtr* w) {
    const auto it = gSDL->windows.find(w);
    if (it != gSDL->windows.end()) SDL_HideWindow(it->second);
}

void disposed(OpaqueWindowPtr* w) {
    const auto it = gSDL->windows.find(w);
    if (it == gSDL->windows.end()) return;
    SDL_DestroyWindow(it->second);
    gSDL->windows.erase(it);
}

// A script's mouse step becomes an SDL event, so it takes the same road as
// a person's click.
bool pushScripted(const ToolkitInput& in) {
    OpaqueWindowPtr* w = in.window ? in.window : InputWindow();
    const auto it = w ? gSDL->windows.find(w) : gSDL->windows.end();
    if (it == gSDL->windows.end()) return false;
    int mods = KMOD_NONE;
    if (in.modifiers & shiftKey) mods |= KMOD_LSHIFT;
    if (in.modifiers & optionKey) mods |= KMOD_LALT;
    SDL_SetModState(SDL_Keymod(mods));
    SDL_Event e{};
    if (in.kind == ToolkitInput::kMouseDrag || in.kind == ToolkitInput::kMouseMove) {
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

// The default button's command for Return, Cancel for Escape.
bool keyCommand(const SDL_KeyboardEvent& key, ToolkitInput* out) {
    OpaqueWindowPtr* w = InputWindow();
    if (!w) return false;
    if (key.keysym.sym == SDLK_ESCAPE) {
        out->kind = ToolkitInput::kClose;
        return true;
    }
    if (key.keysym.sym != SDLK_RETURN && key.keysym.sym != SDLK_KP_ENTER) return false;
    for (auto& c : w->controls)
        if (c->isDefault && c->visible && c->command) {
            out->kind = ToolkitInput::kCommand;
            out->command = c->command;
            return true;
        }
    return false;
}

bool translate(const SDL_Event& e, ToolkitInput* out, std::string* why) {
    out->modifiers = modifiers();
    switch (e.type) {
        case SDL_QUIT:
            out->kind = ToolkitInput::kClose;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                out->kind = ToolkitInput::kClose;
                out->window = windowOf(e.window.windowID);
                return out->window != nullptr;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                if (OpaqueWindowPtr* w = windowOf(e.window.windowID)) present(w);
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
        case SDL_KEYDOWN:
            return keyCommand(e.key, out);
        default:
            (void)why;
            return false;
    }
}

bool next(ToolkitInput* out, std::string* why) {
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
            const bool mouse = in.kind == ToolkitInput::kMouseDown || in.kind == ToolkitInput::kMouseUp ||
                               in.kind == ToolkitInput::kMouseDrag || in.kind == ToolkitInput::kMouseMove;
            if (!mouse || !pushScripted(in)) {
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
    SDL_Surface* screen = SDL_GetWindowSurface(it->second);
    SDL_Surface* argb = screen ? SDL_ConvertSurfaceFormat(screen, SDL_PIXELFORMAT_ARGB32, 0) : nullptr;
    if (!argb) {
        if (error) *error = std::string("cannot read the window back: ") + SDL_GetError();
        return false;
    }
    const bool ok = PlatformWritePNG(path, argb->pixels, argb->w, argb->h, argb->pitch, error);
    SDL_FreeSurface(argb);
    return ok;
}

void shutdown() {
    if (!gSDL) return;
    for (auto& [w, sdl] : gSDL->windows) SDL_DestroyWindow(sdl);
    delete gSDL;
    gSDL = nullptr;
    SDL_Quit();  // all of it, so its helpers (D-Bus, the display) let go too
}

}  // namespace

bool StartSDLBackend(const std::deque<ScriptStep>* script, const std::string& screenshotDir,
                     ToolkitBackend* out, std::string* error) {
    // Ctrl-C in the terminal ends the host as it always does.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("cannot open the display: ") + SDL_GetError();
        return false;
    }
    gSDL = new SDLState;
    gSDL->scripted = script != nullptr;
    if (script) gSDL->script.Load(*script, screenshotDir);
    *out = ToolkitBackend{"window", shown, hidden, disposed, present, next, shutdown,
                          PresentAlertInWindow, screenshot};
    return true;
}

}  // namespace toolkit
