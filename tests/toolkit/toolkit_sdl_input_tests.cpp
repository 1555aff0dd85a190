// The window backend's inputs as it takes SDL's events off the queue: a
// press carries the keys held when it was queued, not the keys SDL's own
// state has reached by the time the press is read (SDL's offscreen driver:
// no display needed).
#include <SDL.h>

#include <string>
#include <vector>

#include "ToolkitImpl.h"

#include "toolkit_fixture.h"

namespace {

// The SDL window the backend made for the one window shown.
uint32_t shownWindowID() {
    for (uint32_t id = 1; id < 256; ++id)
        if (SDL_GetWindowFromID(id)) return id;
    return 0;
}

SDL_Event keyEvent(uint32_t type, uint32_t window, uint16_t modsAfter) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_LSHIFT;
    e.key.keysym.scancode = SDL_SCANCODE_LSHIFT;
    e.key.keysym.mod = modsAfter;
    return e;
}

SDL_Event buttonDown(uint32_t window) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 20;
    e.button.y = 10;
    e.button.clicks = 1;
    return e;
}

SDL_Event motion(uint32_t window, bool buttonHeld) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = 24;
    e.motion.y = 12;
    e.motion.state = buttonHeld ? SDL_BUTTON_LMASK : 0;
    return e;
}

struct QueuedKeys {
    const char* what;
    bool shiftBeforePress;  // shift went down before the press was queued
    bool shiftAtPress;      // what the press must carry
    bool shiftAtDrag;       // and the drag queued after the key event
};

TEST(ToolkitWindowBackend, APressTakesTheKeysQueuedBeforeItNotSDLsLatestState) {
    OffscreenWindowBackend backend;
    ASSERT_TRUE(backend.started) << backend.error;
    WindowRef w = WindowFromLayout(R"(<nib><window name="w" bounds="0 0 80 60"/></nib>)");
    ShowWindow(w);
    const uint32_t id = shownWindowID();
    ASSERT_NE(id, 0u);

    const QueuedKeys cases[] = {
        {"shift pressed after the press", false, false, true},
        {"shift let go after the press", true, true, false},
    };
    for (const QueuedKeys& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t before = c.shiftBeforePress ? KMOD_LSHIFT : KMOD_NONE;
        const uint16_t after = c.shiftBeforePress ? KMOD_NONE : KMOD_LSHIFT;
        // An empty queue: the window's own events are gone, and so is the
        // mark SDL leaves where a poll found the queue empty (a poll that
        // reaches it reports no event).
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (c.shiftBeforePress) {
            SDL_Event down = keyEvent(SDL_KEYDOWN, id, before);
            ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
        }
        // A fast mouse: everything below is queued before the backend
        // takes any of it off.
        std::vector<SDL_Event> queued = {
            motion(id, false), buttonDown(id),
            keyEvent(c.shiftBeforePress ? SDL_KEYUP : SDL_KEYDOWN, id, after), motion(id, true)};
        for (SDL_Event& e : queued) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // SDL's display driver keeps its key state as it reads the key in,
        // so by now that state is already past the press.
        SDL_SetModState(SDL_Keymod(after));

        ToolkitInput press, drag;
        std::string why;
        ASSERT_TRUE(toolkit::Backend().nextInput(&press, &why)) << why;
        ASSERT_TRUE(toolkit::Backend().nextInput(&drag, &why)) << why;
        ASSERT_EQ(press.kind, ToolkitInput::kMouseDown);
        ASSERT_EQ(drag.kind, ToolkitInput::kMouseDrag);
        EXPECT_EQ((press.modifiers & shiftKey) != 0, c.shiftAtPress);
        EXPECT_EQ((drag.modifiers & shiftKey) != 0, c.shiftAtDrag);
        EXPECT_EQ(press.window, w);
        EXPECT_EQ(press.where.h, 20);
        EXPECT_EQ(press.where.v, 10);
    }
    DisposeWindow(w);
}

}  // namespace
