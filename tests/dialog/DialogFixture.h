// DialogFixture.h - the settings window run white-box: the built bundle
// registered for its layouts, a fake host that serves the clip's frames,
// the global configuration, and a headless session with a script.
#ifndef ZOR_TESTS_DIALOG_FIXTURE_H
#define ZOR_TESTS_DIALOG_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FakeHost.h"
#include "effect/PluginDefines.h"
#include "platform/Backend.h"

// Registers $ZOR_BIN_DIR/Zorvane.bundle (its layouts and resources) once.
void RegisterBuiltBundle();

// A folder for this test's screenshots: $ZOR_DIALOG_SHOTS when set (to
// look at them), else a temporary one.
std::filesystem::path ShotsDir();

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the custom button does, with the script playing the user: the
    // window on host frame firstFrame of a clip of clipFrames_ frames, at
    // the size of the configuration's video format.
    void Click(const std::string& script, int32_t firstFrame = 0);

    // The bytes of the preferences file, or "" when there is none.
    static std::string PrefsBytes();

    FakeHost host_{nullptr, 64, 48, 10};
    pluginDataPtr config_ = nullptr;
    int32_t clipFrames_ = 10;
};

#endif
