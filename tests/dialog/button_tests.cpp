// The host's custom button, through the built bundle as a host presses it:
// the frame asked for, the window on it, the frame given back, the window's
// control classes only while it is open, and the Help command's manual.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FakeHost.h"
#include "effect/PluginDefines.h"
#include "platform/Backend.h"
#include "platform/Toolkit.h"

namespace fs = std::filesystem;

namespace {

void StartScript(const std::string& script) {
    ToolkitBackendOptions options;
    options.scriptText = script;
    std::string error;
    ASSERT_TRUE(StartToolkitBackend(options, &error)) << error;
}

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        entry_ = LoadBuiltBundleEntry(&why);
        ASSERT_TRUE(entry_) << why;
        host_ = std::make_unique<FakeHost>(entry_, 64, 48, 10);
        ASSERT_EQ(host_->Call(kPlugGetInfo), kPluginOK);
        // The plug-in's first block from a host is its global configuration,
        // kept for the life of the process.
        static pluginDataPtr global = nullptr;
        if (!global && !host_->blocks.empty())
            global = reinterpret_cast<pluginDataPtr>(host_->blocks[0]);
        ASSERT_TRUE(global);
        config_ = global;
    }
    void TearDown() override { StopToolkitBackend(); }

    int32_t Click(const std::string& script, int32_t renderFrame = 0) {
        StartScript(script);
        host_->params.startFrame = 0;
        host_->params.renderFrame = renderFrame;
        // Frames fetched in the window are disposed of by the plug-in; the
        // host tells which by their serial numbers.
        return host_->Call(kPlugCustomButtonClick);
    }

    HYPluginEntryProc entry_ = nullptr;
    std::unique_ptr<FakeHost> host_;
    pluginDataPtr config_ = nullptr;
};

TEST_F(ButtonTest, TheFrameIsAskedAtTheFormatsSizeAndReleasedAfterTheWindow) {
    const struct {
        int16_t format;
        int16_t width, height;
    } cases[] = {{1, 720, 480}, {2, 720, 576}, {3, 960, 540}, {0, 720, 480}, {4, 720, 480}};
    for (const auto& c : cases) {
        config_->mediaType = c.format;
        const int released = host_->framesReleased;
        EXPECT_EQ(Click("key Escape\n"), kPluginOK);
        EXPECT_EQ(host_->requestedSizes.back(), Size(c.width) << 16 | c.height) << c.format;
        EXPECT_EQ(host_->qualities.back(), kDVHighQuality);
        EXPECT_EQ(host_->framesReleased, released + 1) << c.format;
        EXPECT_EQ(host_->LiveFrames(), 0);
    }
}

TEST_F(ButtonTest, TheScrubberCoversTheClipOfTheLastRender) {
    // Before any render: the click's own frame, a clip of one frame.
    EXPECT_EQ(Click("expect-text ClpM 1 \"0/0\"\nkey Escape\n", 4), kPluginOK);
    EXPECT_EQ(host_->framesRequested.back(), 4);

    host_->params.startFrame = 300;
    host_->params.frameCount = 150;
    ASSERT_EQ(host_->Call(kPlugInitialize), kPluginOK);
    host_->params.renderFrame = 0;
    ASSERT_EQ(host_->Call(kPlugDoFrame), kPluginOK);
    ASSERT_EQ(host_->Call(kPlugTerminate), kPluginOK);

    host_->framesRequested.clear();
    EXPECT_EQ(Click("expect-text ClpM 1 \"0/149\"\ndrag-control ClpS 1 to 149 steps 2\n"
                    "expect-text ClpM 1 \"149/149\"\nkey Escape\n",
                    10),
              kPluginOK);
    ASSERT_GE(host_->framesRequested.size(), 2u);
    EXPECT_EQ(host_->framesRequested.front(), 310);
    EXPECT_EQ(host_->framesRequested.back(), 310 + 149);
    EXPECT_EQ(host_->LiveFrames(), 0);
}

TEST_F(ButtonTest, NoFrameFromTheHostOpensNoWindowAndChangesNothing) {
    const pluginDataRec before = *config_;
    host_->deliverNoImage = true;
    // An empty script: a window that opened would wait for input in vain.
    EXPECT_EQ(Click(""), kPluginOK);
    EXPECT_EQ(host_->framesReleased, 0);
    EXPECT_EQ(std::memcmp(&before, config_, sizeof before), 0);
}

TEST_F(ButtonTest, TheControlClassesExistOnlyWhileTheWindowIsOpen) {
    EXPECT_EQ(Click("choose Medi 1 PAL\nexpect-window configPAL\nkey Escape\n"), kPluginOK);
    CFStringRef zor = CFStringCreateWithCString(nullptr, "zor", kCFStringEncodingUTF8);
    CFStringRef id = CFStringCreateWithCString(nullptr, ZOR_BUNDLE_ID, kCFStringEncodingUTF8);
    IBNibRef nib = nullptr;
    ASSERT_EQ(CreateNibReferenceWithCFBundle(CFBundleGetBundleWithIdentifier(id), zor, &nib),
              noErr);
    for (const char* name : {"configNTSC", "configPAL"}) {
        CFStringRef windowName = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
        WindowRef w = nullptr;
        EXPECT_EQ(CreateWindowFromNib(nib, windowName, &w), errUnknownControl) << name;
        CFRelease(windowName);
    }
    DisposeNibReference(nib);
    CFRelease(id);
    CFRelease(zor);
}

// ---- Help: the bundle's manual, or a notification --------------------------------

// A copy of the built bundle, with or without a manual, in a folder of its own.
fs::path CopyOfTheBundle(bool withManual) {
    const char* bin = std::getenv("ZOR_BIN_DIR");
    char tmpl[] = "/tmp/zor-help-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path bundle = dir / "Zorvane.bundle";
    fs::copy(fs::path(bin ? bin : ".") / "Zorvane.bundle", bundle, fs::copy_options::recursive);
    const fs::path manual = bundle / "Contents/Resources/manual.pdf";
    fs::remove(manual);
    if (withManual) std::ofstream(manual) << "%PDF-1.4\n%%EOF\n";
    return bundle;
}

HYPluginEntryProc LoadBundleAt(const fs::path& bundle) {
    CFStringRef path = CFStringCreateWithCString(nullptr, bundle.c_str(), kCFStringEncodingUTF8);
    CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, true);
    CFBundleRef b = CFBundleCreate(nullptr, url);
    CFRelease(url);
    CFRelease(path);
    if (!b) return nullptr;
    CFStringRef name = CFStringCreateWithCString(nullptr, "main", kCFStringEncodingUTF8);
    auto entry = reinterpret_cast<HYPluginEntryProc>(CFBundleGetFunctionPointerForName(b, name));
    CFRelease(name);
    return entry;
}

// In a fresh process (one bundle per identifier and process): presses Help
// in the window of the bundle copy, then OK. Exits 0 when the opener got
// the copy's manual, 1 when it got something else or nothing.
[[noreturn]] void PressHelpIn(bool withManual) {
    const fs::path bundle = CopyOfTheBundle(withManual);
    const fs::path log = bundle.parent_path() / "opened.txt";
    const fs::path opener = bundle.parent_path() / "opener.sh";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << log.string() << ".tmp'\nmv '"
                          << log.string() << ".tmp' '" << log.string() << "'\n";
    ::chmod(opener.c_str(), 0755);
    ::setenv("ZOR_OPENER", opener.c_str(), 1);
    HYPluginEntryProc entry = LoadBundleAt(bundle);
    if (!entry) std::exit(3);
    FakeHost host(entry);
    host.Call(kPlugGetInfo);
    StartScript("command Help\nexpect-window configNTSC\ncommand 'ok  '\n");
    host.Call(kPlugCustomButtonClick);
    for (int i = 0; withManual && i < 300 && !fs::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::stringstream opened;
    opened << std::ifstream(log).rdbuf();
    const bool ok = opened.str() == (bundle / "Contents/Resources/manual.pdf").string();
    fs::remove_all(bundle.parent_path());
    std::exit(ok ? 0 : 1);
}

TEST(ButtonDeathTest, HelpHandsTheBundlesManualToTheOpener) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PressHelpIn(true), ::testing::ExitedWithCode(0), "");
}

TEST(ButtonDeathTest, HelpWithoutAManualSaysSoAndTheWindowStaysOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PressHelpIn(false), ::testing::ExitedWithCode(1),
                "Internal Notification:.*Cannot locate manual in bundle");
}

}  // namespace
