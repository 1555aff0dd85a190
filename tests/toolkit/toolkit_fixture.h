// toolkit_fixture.h - small helpers for the toolkit's tests: layouts
// written to a temporary folder, windows made from them, a headless
// session with a script.
#ifndef ZOR_TESTS_TOOLKIT_FIXTURE_H
#define ZOR_TESTS_TOOLKIT_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Backend.h"
#include "platform/CoreFoundation.h"
#include "platform/QuickDraw.h"
#include "platform/Sanitizers.h"
#include "platform/Toolkit.h"
#if ZOR_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

// The test process's own number, taken before any death test forks: a
// death test's child makes its folders under it too, and they go with the
// rest when the tests are done (the child exits before any cleanup runs).
inline const pid_t kTempDirOwner = ::getpid();

inline std::filesystem::path TempDir(const std::string& tag) {
    auto dir = std::filesystem::temp_directory_path() /
               ("zor-toolkit-" + tag + "-" + std::to_string(kTempDirOwner));
    std::filesystem::create_directories(dir);
    return dir;
}

// This process's temporary folders go when its tests are done.
struct TempDirCleanup : ::testing::Environment {
    void TearDown() override {
        const std::string tail = "-" + std::to_string(kTempDirOwner);
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("zor-toolkit-") && name.ends_with(tail))
                std::filesystem::remove_all(e.path(), ec);
        }
    }
};
inline const bool kTempDirCleanup = (::testing::AddGlobalTestEnvironment(new TempDirCleanup), true);

inline std::string WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    return path.string();
}

// A CFString for the length of a scope.
struct CFStr {
    CFStringRef ref;
    explicit CFStr(const char* s)
        : ref(CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8)) {}
    ~CFStr() { CFRelease(ref); }
    operator CFStringRef() const { return ref; }
};

// Makes window `name` of the layout text; fails the test when it cannot.
inline WindowRef WindowFromLayout(const std::string& layout, const char* name = "w") {
    const std::string path = WriteFile(TempDir("nib") / "test.nib", layout);
    IBNibRef nib = nullptr;
    EXPECT_EQ(CreateNibReferenceWithPath(path.c_str(), &nib), noErr) << ToolkitLastError();
    if (!nib) return nullptr;
    WindowRef w = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib, CFStr(name), &w), noErr) << ToolkitLastError();
    DisposeNibReference(nib);
    return w;
}

inline ControlRef ControlOf(WindowRef w, const char (&sig)[5], int32_t id) {
    const ControlID cid{FourCC(sig), id};
    ControlRef c = nullptr;
    GetControlByID(w, &cid, &c);
    return c;
}

// Starts the headless backend on a script.
inline void StartScript(const std::string& script, const std::string& screenshots = "") {
    ToolkitBackendOptions o;
    o.scriptText = script;
    o.screenshotDir = screenshots;
    std::string error;
    ASSERT_TRUE(StartToolkitBackend(o, &error)) << error;
}

// The window backend on SDL's offscreen driver (real SDL windows, no
// display needed) with a script of no steps, for the length of a scope.
struct OffscreenWindowBackend {
    OffscreenWindowBackend() {
#if ZOR_ADDRESS_SANITIZER
        // The video drivers SDL loads keep caches until the process ends;
        // leak checks of the toolkit itself run headless.
        __lsan_disable();
#endif
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ToolkitBackendOptions o;
        o.ui = "window";
        o.scriptText = "# steps of no one\n";
        started = StartToolkitBackend(o, &error);
    }
    ~OffscreenWindowBackend() {
        StopToolkitBackend();
        unsetenv("SDL_VIDEODRIVER");
#if ZOR_ADDRESS_SANITIZER
        __lsan_enable();
#endif
    }
    bool started = false;
    std::string error;
};

inline uint32_t CommandOf(EventRef e) {
    HICommand cmd{};
    GetEventParameter(e, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr,
                      &cmd);
    return cmd.commandID;
}

#endif
