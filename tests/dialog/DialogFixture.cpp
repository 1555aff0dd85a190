// DialogFixture.cpp - see DialogFixture.h.
#include "DialogFixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "effect/DataHandling.h"
#include "host/effectBridge.h"
#include "platform/CoreFoundation.h"
#include "platform/Memory.h"
#include "prefs/prefsloader.h"

void RegisterBuiltBundle() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* dir = std::getenv("ZOR_BIN_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/Zorvane.bundle";
    CFStringRef pathString =
        CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, pathString, kCFURLPOSIXPathStyle, true);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    CFRelease(pathString);
    ASSERT_TRUE(bundle) << CFBundleLastError();
}

namespace {

// A test process's own screenshots, removed when the process that made them
// ends: only $ZOR_DIALOG_SHOTS keeps them.
struct TemporaryShots {
    std::filesystem::path dir;
    pid_t owner = -1;
    ~TemporaryShots() {
        if (owner != ::getpid()) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

}  // namespace

std::filesystem::path ShotsDir() {
    if (const char* dir = std::getenv("ZOR_DIALOG_SHOTS")) {
        std::filesystem::create_directories(dir);
        return dir;
    }
    static TemporaryShots shots;
    if (shots.owner != ::getpid()) {
        shots.dir = std::filesystem::temp_directory_path() /
                    ("zor-dialog-shots-" + std::to_string(::getpid()));
        shots.owner = ::getpid();
    }
    std::filesystem::create_directories(shots.dir);
    return shots.dir;
}

void DialogTest::SetUp() {
    RegisterBuiltBundle();
    config_ = reinterpret_cast<pluginDataPtr>(NewPtrClear(sizeof(pluginDataRec)));
    ResetConfig(config_, true);
    EnsurePrefsFile();  // as the plug-in's start does; OK writes into it
}

void DialogTest::TearDown() {
    StopToolkitBackend();
    DisposePtr(reinterpret_cast<Ptr>(config_));
}

void DialogTest::Click(const std::string& script, int32_t firstFrame) {
    ToolkitBackendOptions options;
    options.scriptText = script;
    options.screenshotDir = ShotsDir().string();
    // ZOR_DIALOG_UI=window plays the same scripts in SDL2 windows.
    if (const char* ui = std::getenv("ZOR_DIALOG_UI")) options.ui = ui;
    std::string error;
    // The window backend now and then still fails to get the display back
    // when it is started again in one process: try it a few times.
    bool started = StartToolkitBackend(options, &error);
    for (int attempt = 0; !started && options.ui == "window" && attempt < 20; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started = StartToolkitBackend(options, &error);
    }
    ASSERT_TRUE(started) << error;
    // What the custom button does, on the test's own configuration.
    const int16_t width = config_->mediaType == cMediaPAL  ? 720
                          : config_->mediaType == cMediaHD ? 960
                                                           : 720;
    const int16_t height = config_->mediaType == cMediaPAL  ? 576
                           : config_->mediaType == cMediaHD ? 540
                                                            : 480;
    GWorldPtr frame = nullptr;
    int16_t volume = 0;
    HYFrameCookie cookie = nullptr;
    host_.params.procs.GetFrame(host_.params.instance, firstFrame, &frame, width, height,
                                kDVHighQuality, &volume, &cookie);
    ASSERT_TRUE(frame);
    // Frames fetched inside the window are disposed of by the plug-in; the
    // host tells which by their serial numbers.
    ConfigurePlugIn(config_, frame, &host_.params, firstFrame, clipFrames_);
    host_.params.procs.ReleaseFrame(host_.params.instance, cookie);
}

std::string DialogTest::PrefsBytes() {
    const char* dir = std::getenv("XDG_CONFIG_HOME");
    std::ifstream in(std::string(dir ? dir : ".") + "/kelzo-Prefs", std::ios::binary);
    if (!in) return "";
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
