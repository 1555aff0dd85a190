// The saved configuration seen from outside: the first call of main
// through the built bundle, the dump command, the settings tool, and a
// render with what the tool set. Each case in a fresh process, so that the
// first call of main is the one that reads the preferences.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FakeHost.h"
#include "HYPlugin.h"
#include "PixelCMYReference.h"
#include "ResourceTestSupport.h"
#include "platform/QuickDraw.h"

namespace {

HYPluginEntryProc Entry() {
    std::string why;
    HYPluginEntryProc entry = LoadBuiltBundleEntry(&why);
    if (!entry) ADD_FAILURE() << "cannot load the bundle: " << why;
    return entry;
}

}  // namespace

TEST(BundlePrefs, FirstCallCreatesTheFileWithTheDefaults) {
    TempFolder prefs;
    setenv("XDG_CONFIG_HOME", prefs.path.c_str(), 1);
    InFreshProcess([] {
        HYPluginEntryProc entry = Entry();
        ASSERT_TRUE(entry);
        FakeHost host(entry);
        EXPECT_EQ(host.Call(kPlugGetInfo), kPluginOK);
    });
    const std::string file = prefs / "kelzo-Prefs";
    int status = 0;
    const std::string dump = RunCommand(BinPath("resdump") + " --brief " + file, &status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_NE(dump.find("type 'Pref', creator 'tmsr', 1 resource"), std::string::npos) << dump;
    EXPECT_NE(dump.find("'Pref' 1 \"Config Settings\" 396 bytes"), std::string::npos) << dump;
    const std::string shown = RunCommand(BinPath("zorprefs") + " show", &status);
    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("slider 1 (cyan):     50"), std::string::npos) << shown;
    EXPECT_NE(shown.find("left 0, right 1, top 0, bottom 1"), std::string::npos) << shown;
}

TEST(BundlePrefs, SettingsToolChangesWhatTheNextLoadRenders) {
    TempFolder prefs;
    setenv("XDG_CONFIG_HOME", prefs.path.c_str(), 1);
    int status = 0;
    const std::string set =
        RunCommand(BinPath("zorprefs") + " set --slider 1=80 --rect 0.25,0.75,0.25,0.75", &status);
    ASSERT_EQ(status, 0) << set;
    InFreshProcess([] {
        HYPluginEntryProc entry = Entry();
        ASSERT_TRUE(entry);
        FakeHost host(entry, 64, 48, 10);
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
        host.params.renderFrame = 5;
        ASSERT_EQ(host.Call(kPlugDoFrame), kPluginOK);
        host.Call(kPlugTerminate);

        const Rect bounds{0, 0, 48, 64};
        GWorldPtr source = nullptr, expected = nullptr;
        ASSERT_EQ(NewGWorld(&source, 32, &bounds, nullptr, nullptr, 0), noErr);
        ASSERT_EQ(NewGWorld(&expected, 32, &bounds, nullptr, nullptr, 0), noErr);
        FakeHost::PaintPattern(source, 5);
        // Slider 1 at 80 is a cyan factor of 1.3; the others stay at 1.0.
        PixelCMYReference(source, expected, Rect{12, 16, 36, 48}, 130, 100, 100, true);
        PixMapHandle out = GetGWorldPixMap(host.output), want = GetGWorldPixMap(expected);
        int differing = 0;
        for (int y = 0; y < 48; ++y)
            differing += std::memcmp(GetPixBaseAddr(out) + y * GetPixRowBytes(out),
                                     GetPixBaseAddr(want) + y * GetPixRowBytes(want), 64 * 4) != 0;
        EXPECT_EQ(differing, 0);
        DisposeGWorld(source);
        DisposeGWorld(expected);
    });
    // The start-up wrote the same settings back.
    const std::string shown = RunCommand(BinPath("zorprefs") + " show");
    EXPECT_NE(shown.find("slider 1 (cyan):     80"), std::string::npos) << shown;
    EXPECT_NE(shown.find("left 0.25, right 0.75, top 0.25, bottom 0.75"), std::string::npos)
        << shown;
}

TEST(BundlePrefs, SettingsToolRefusesBadInputAndKeepsTheFile) {
    TempFolder prefs;
    setenv("XDG_CONFIG_HOME", prefs.path.c_str(), 1);
    int status = 0;
    RunCommand(BinPath("zorprefs") + " set --slider 2=10", &status);
    ASSERT_EQ(status, 0);
    const auto before = ReadBytes(prefs / "kelzo-Prefs");
    for (const char* bad : {"set --slider 4=10", "set --slider 1=101", "set --slider one=2",
                            "set --rect 0.5,0.25,0,1", "set --rect 0,1,0", "set --rect 0,1,0,nan",
                            "set --format secam", "set", "frobnicate"}) {
        const std::string out = RunCommand(BinPath("zorprefs") + " " + bad, &status);
        EXPECT_EQ(status, 2) << bad << ": " << out;
        EXPECT_NE(out.find("zorprefs: "), std::string::npos) << bad << ": " << out;
    }
    EXPECT_EQ(ReadBytes(prefs / "kelzo-Prefs"), before);

    // A file named with --file that is not a resource file is a mistake, not
    // a damaged preferences file: it stays where and as it is.
    const std::string notes = prefs / "notes.txt";
    WriteBytes(notes, {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'});
    const std::string refused =
        RunCommand(BinPath("zorprefs") + " set --file " + notes + " --slider 1=80", &status);
    EXPECT_EQ(status, 1) << refused;
    EXPECT_NE(refused.find("is not a preferences file"), std::string::npos) << refused;
    EXPECT_EQ(ReadBytes(notes), (std::vector<uint8_t>{'m', 'y', ' ', 'n', 'o', 't', 'e', 's'}));
    EXPECT_FALSE(std::filesystem::exists(notes + ".damaged"));

    setenv("XDG_CONFIG_HOME", (prefs / "missing").c_str(), 1);
    const std::string out = RunCommand(BinPath("zorprefs") + " set --slider 1=1", &status);
    EXPECT_EQ(status, 1);
    // The folder that is missing is named, and so is what pointed there.
    EXPECT_NE(out.find(prefs / "missing" + " (from XDG_CONFIG_HOME) does not exist"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("set XDG_CONFIG_HOME, or"), std::string::npos) << out;
}
