// backend.cpp - choosing the display backend; the headless backend, which
// plays a script and keeps windows in memory; screenshots; loading the
// window backend's module.
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Script.h"
#include "platform/Backend.h"
#include "platform/PNGFile.h"

namespace {

// The SDL2 backend (backend_sdl.cpp), a module beside this library.
using StartSDLBackend = bool (*)(const std::deque<toolkit::ScriptStep>* script,
                                 const std::string& screenshotDir, const std::string& scriptName,
                                 ToolkitBackend* out, std::string* error);

// The load runs once for the process and its outcome stays in the statics: after a failure, each
// later call returns nil with the same message instead of trying again.
StartSDLBackend sdlBackend(std::string* error) {
    static std::once_flag once;
    static StartSDLBackend start = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        Dl_info self{};
        // The address of a function in this library tells which file it was loaded from, so the
        // module is found beside it whatever the current directory is.
        if (!dladdr(reinterpret_cast<void*>(&StartToolkitBackend), &self) || !self.dli_fname) {
            failure = "cannot tell where the platform library is, to load its window backend";
            return;
        }
        const std::string module =
            (std::filesystem::path(self.dli_fname).parent_path() / ZOR_SDL_BACKEND_MODULE).string();
        // RTLD_NOW makes a missing symbol fail here, with a message, and not at some later call.
        // The handle is never closed, so `start` stays valid.
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            failure =
                std::string("cannot load the window backend: ") + (why ? why : module.c_str());
            return;
        }
        // The cast is unchecked: StartSDLBackend must match the signature of the module's extern
        // "C" function exactly.
        start = reinterpret_cast<StartSDLBackend>(dlsym(handle, "ZorStartSDLBackend"));
        if (!start) failure = "the window backend " + module + " has no entry point";
    });
    if (!start && error) *error = failure;
    return start;
}

toolkit::ScriptPlayer gHeadlessScript;

bool headlessNext(ToolkitInput* out, std::string* why) { return gHeadlessScript.Next(out, why); }
// The report comes first, because Load then empties the player.
void headlessShutdown() {
    gHeadlessScript.ReportUnplayed();
    gHeadlessScript.Load({}, "", "");
    toolkit::SetAlertScript(nullptr);
}

// Alerts go to standard error and are answered as the script says.
const ToolkitBackend kHeadless = {
    "headless", nullptr,      nullptr,          nullptr,
    nullptr,    headlessNext, headlessShutdown, toolkit::PresentScriptedAlert,
    nullptr,    nullptr,
};

ToolkitBackend gBackend = kHeadless;

// What messages call the script: its file, or "script" for a text.
std::string scriptName(const ToolkitBackendOptions& o) {
    return o.scriptPath.empty() ? "script" : o.scriptPath;
}

// A script path wins over a script text. On failure `error` is always filled in, and the caller
// relies on that.
bool readScript(const ToolkitBackendOptions& o, std::deque<toolkit::ScriptStep>* steps,
                std::string* error) {
    std::string text = o.scriptText;
    if (!o.scriptPath.empty()) {
        std::ifstream in(o.scriptPath);
        if (!in) {
            *error = "cannot read the script " + toolkit::Printable(o.scriptPath);
            return false;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::string why;
    // ParseScript's reason starts with the line, so the message reads like "script:3: reason".
    if (!toolkit::ParseScript(text, steps, &why)) {
        *error = toolkit::Printable(scriptName(o)) + ":" + why;
        return false;
    }
    return true;
}

}  // namespace

namespace toolkit {
ToolkitBackend& Backend() { return gBackend; }
const ToolkitBackend& HeadlessBackend() { return kHeadless; }
}  // namespace toolkit

// The backend name and the script are checked before anything is stopped, so a mistake in either
// leaves the running backend alone. If the window backend then fails to start, the old one is
// already gone and the scriptless headless backend remains.
bool StartToolkitBackend(const ToolkitBackendOptions& options, std::string* error) {
    std::string why;
    std::deque<toolkit::ScriptStep> steps;
    if (options.ui != "headless" && options.ui != "window")
        why = "unknown backend \"" + options.ui + "\" (headless or window)";
    // The result can be ignored: a non-empty `why` is the sign of failure.
    if (why.empty()) readScript(options, &steps, &why);
    if (!why.empty()) {
        if (error) *error = why;
        return false;
    }
    // This must come before the new start: headlessShutdown would empty a script loaded earlier,
    // and the SDL module keeps its state in one global that a second start would overwrite.
    StopToolkitBackend();
    ToolkitBackend next = kHeadless;
    if (options.ui == "window") {
        // A named file counts as a script even when it is empty; with neither path nor text the
        // window backend gets nil and takes a person's input.
        const bool scripted = !options.scriptPath.empty() || !options.scriptText.empty();
        const StartSDLBackend start = sdlBackend(&why);
        // `steps` is local; the module copies it into its own player before returning.
        if (!start || !start(scripted ? &steps : nullptr, options.screenshotDir,
                             scriptName(options), &next, &why)) {
            if (error) *error = why;
            return false;
        }
    } else {
        gHeadlessScript.Load(std::move(steps), options.screenshotDir, scriptName(options));
        toolkit::SetAlertScript(&gHeadlessScript);
    }
    gBackend = next;
    // Windows that are already open appear in the new backend.
    for (OpaqueWindowPtr* w : toolkit::Windows())
        if (w->visible && gBackend.windowShown) gBackend.windowShown(w);
    SetAlertPresenter(gBackend.alerts);
    return true;
}

// A variable that is set but empty counts as no display.
const char* DefaultToolkitUI() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return "window";
    }
    return "headless";
}

void StopToolkitBackend() {
    if (gBackend.shutdown) gBackend.shutdown();
    gBackend = kHeadless;
    SetAlertPresenter(nullptr);
}

const char* ToolkitBackendName() { return gBackend.name; }

// The window is checked before its port is touched. Pending drawing is presented first, since a
// backend may read the picture back from the screen; headless has no screenshot slot, so its port
// is written.
bool ToolkitScreenshot(WindowRef window, const std::string& path, std::string* error) {
    if (!toolkit::IsWindow(window)) {
        if (error) *error = "no such window";
        return false;
    }
    toolkit::PresentDirtyWindows();
    if (gBackend.screenshot) return gBackend.screenshot(window, path, error);
    return PlatformWritePortPNG(path, window->port, error);
}

DialogItemIndex PresentAlertInToolkitWindow(const AlertSpec& alert) {
    return toolkit::PresentAlertInWindow(alert);
}
