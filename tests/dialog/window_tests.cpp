// The settings window as a person first meets it: the window of each video
// format with the processed preview and the effect rectangle on it.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "DialogFixture.h"
#include "dialog/clipCTRL.h"
#include "dialog/colorCTRL.h"
#include "dialog/dlgUtils.h"
#include "dialog/pictCTRL.h"
#include "dialog/sliderHandlers.h"
#include "platform/PNGFile.h"
#include "support/carbonmacros.h"

TEST_F(DialogTest, EachFormatOpensItsWindowOnTheProcessedPreview) {
    const struct {
        int16_t format;
        const char* window;
    } cases[] = {
        {1, "configNTSC"}, {2, "configPAL"}, {3, "configHD"}, {0, "configNTSC"}, {7, "configNTSC"}};
    config_->startRel = relRect{0.25, 0.75, 0.2, 0.7};
    config_->sliders[1] = 90;
    config_->sliders[3] = 20;
    for (const auto& c : cases) {
        config_->mediaType = c.format;
        Click(std::string("expect-window ") + c.window +
              "\nexpect-text Lgnd 1 \"90%\"\nexpect-text ClpM 1 \"0/9\"\n" + "screenshot window-" +
              std::to_string(c.format) + "\nkey Escape\n");
    }
}

// Runs tests of this program in a process of its own, with more of the
// environment in front; true when they passed. The log is in LOG.
bool RunSelf(const std::string& environment, const std::string& tests, const std::string& log) {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return false;
    self[n] = 0;
    const std::string command =
        "env " + environment + " '" + self + "' --gtest_filter='" + tests + "' >'" + log + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The same sessions in SDL2 windows under Xvfb: a script must do there
// what it does headless, and every step of a drag must reach the screen.
TEST(RealWindows, TheSessionsPlayTheSameUnderXvfb) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb)";
    const std::string headless = (ShotsDir() / "headless").string(),
                      onScreen = (ShotsDir() / "xvfb").string();
    const std::string dragTests = "ClipTracking.ACornerDrag*";
    ASSERT_TRUE(RunSelf("ZOR_DIALOG_SHOTS='" + headless + "'", dragTests, headless + ".log"))
        << Slurp(headless + ".log");

    // An X server of our own on a display it picks itself (-displayfd),
    // so that sessions starting at the same moment never share one.
    const std::string display = onScreen + ".display";
    const std::string xvfb =
        "-u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 ZOR_DIALOG_UI=window ZOR_DIALOG_SHOTS='" +
        onScreen + "' DISPLAY=:$(cat '" + display + "')";
    const std::string server = "Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>'" +
                               display + "' 2>/dev/null & echo $! >'" + display +
                               ".pid'; for i in $(seq 200); do [ -s '" + display +
                               "' ] && break; sleep 0.05; done";
    ASSERT_EQ(std::system(server.c_str()), 0);
    for (const std::string tests : {"DialogTest.EachFormat*:DialogTest.AnotherFormat*",
                                    "ClipTracking.*:DialogTest.FrameButtons*"})
        EXPECT_TRUE(RunSelf(xvfb, tests, onScreen + ".log")) << tests << ":\n"
                                                             << Slurp(onScreen + ".log");
    EXPECT_EQ(std::system(("kill $(cat '" + display + ".pid')").c_str()), 0);

    // What the screen showed after the drag is what the port held headless.
    std::vector<uint8_t> shown, held;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    ASSERT_TRUE(PlatformReadPNG(onScreen + "/drag.png", shown, w1, h1));
    ASSERT_TRUE(PlatformReadPNG(headless + "/drag.png", held, w2, h2));
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    size_t differing = 0;
    for (int v = 20; v < 380; ++v)
        for (int h = 20; h < 560; ++h)
            differing += std::memcmp(&shown[(size_t(v) * w1 + h) * 4 + 1],
                                     &held[(size_t(v) * w2 + h) * 4 + 1], 3) != 0;
    EXPECT_EQ(differing, 0u) << "pixels of the preview that differ between the screen and the port";
}

// The frame counter holds the largest counter a host can give (frame
// numbers are 32-bit) on one line in the toolkit's font, beside the next
// button and under the preview, in every format's window.
TEST(FrameCounter, TheLargestCounterFitsInEveryLayout) {
    RegisterBuiltBundle();
    Str255 largest;
    FrameCounterText(0x7FFFFFFE, 0x7FFFFFFE, largest);
    for (const char* name : {"configNTSC", "configPAL", "configHD"}) {
        RegisterColorBox();
        RegisterClipCtrl();
        RegisterPictureControl();
        WindowRef window = OpenNibWindowFromCFBundle(ZOR_BUNDLE_ID, "zor", name);
        Rect counter, next, preview;
        GetControlBounds(SimpleGetControlByID(window, FourCC("ClpM"), 1), &counter);
        GetControlBounds(SimpleGetControlByID(window, FourCC("Adva"), 1), &next);
        GetControlBounds(SimpleGetControlByID(window, FourCC("Clip"), 1), &preview);
        SetPortWindowPort(window);
        TextSize(12);
        TextFace(0);  // as text controls draw
        EXPECT_LE(StringWidth(largest), counter.right - counter.left) << name;
        EXPECT_GE(counter.left, next.right) << name;
        EXPECT_LE(counter.right, preview.right) << name;
        DisposeWindow(window);
        UnregisterClipCtrl();
        UnregisterColorBox();
        UnregisterPictureControl();
    }
}
