// hyhost configure end to end: the command line, the host's side of the
// custom button on a real clip, and the plug-in's settings window driven
// headless, in SDL2 windows under Xvfb, and through the X server as a person
// would drive it.
#include <cstring>
#include <regex>
#include <tuple>

#include "PixelCMYReference.h"
#include "configure_fixture.h"
#include "platform/PNGFile.h"

namespace {

TEST(ConfigureCommand, RefusesWhatCannotWorkWithItsOwnStatus) {
    const fs::path dir = TestDir("refuses");
    const std::string script = WriteText(dir / "ok.script", "command 'ok  '\n");
    WriteText(dir / "blocker", "");
    // A real clip, so that only the trace's check can stop the command.
    const fs::path clip = dir / "clip.mp4";
    ASSERT_EQ(RunTool("hyhost", "render --frames 2 -o " + Quote(clip), dir).status, 0);
    const std::string clipBytes = ReadText(clip);
    // A list of files to join, saved under a clip's name: refused unless allowed.
    const std::string list =
        Quote(WriteText(dir / "party.mp4", "ffconcat version 1.0\nfile 'clip.mp4'\n"));
    struct Case {
        const char* what;
        std::string args;
        int status;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"unknown option", "--bogus", 2, "unknown option '--bogus'"},
        {"two clips", "a.mp4 b.mp4", 2, "one INPUT at most"},
        {"unknown backend", "--ui paper --script " + script, 2, "--ui wants headless or window"},
        {"headless without a script", "--ui headless", 2, "needs --script FILE"},
        {"no display and no script", "", 2, "there is no display"},
        {"frame not a number", "--at x --script " + script, 2, "whole number"},
        {"frame past the clip", "--at 150 --script " + script, 3, "outside the default clip"},
        {"missing clip", "/nonexistent/clip.mp4 --script " + script, 3, "/nonexistent/clip.mp4"},
        {"missing script", "--ui headless --script /nonexistent.script", 3,
         "cannot read the script"},
        {"bundle missing", "--bundle /nonexistent.bundle --script " + script, 4,
         "/nonexistent.bundle"},
        {"screenshots under a file",
         "--script " + script + " --screenshots " + Quote(dir / "blocker" / "shots"), 5,
         "cannot make"},
        {"trace over the clip", Quote(clip) + " --trace " + Quote(clip) + " --script " + script, 5,
         "is the input"},
        {"a list of files as the clip", list + " --script " + script, 3,
         "allow it with --allow-protocols file"},
        {"a list of files allowed", list + " --allow-protocols file --script " + script, 0,
         "window closed"},
        {"an unknown protocol allowed", list + " --allow-protocols nosuch --script " + script, 2,
         "nosuch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r =
            RunShell("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + Quote(dir) + " " +
                     Quote(BinDir() + "/hyhost") + " configure " + c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    EXPECT_EQ(ReadText(clip), clipBytes) << "the clip was written over";

    // Without a Preferences folder OK cannot save: the user is told before the
    // window opens, and again by the alert of OK, and configure fails.
    const RunResult noFolder =
        RunShell("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + Quote(dir / "none") + " " +
                 Quote(BinDir() + "/hyhost") + " configure --script " + script);
    EXPECT_EQ(noFolder.status, 6) << noFolder.output;
    EXPECT_NE(noFolder.output.find("the Preferences folder " + (dir / "none").string() +
                                   " does not exist."),
              std::string::npos)
        << noFolder.output;
    EXPECT_NE(noFolder.output.find(
                  "Preferences folder " + (dir / "none").string() +
                  " (from XDG_CONFIG_HOME) does not exist, so OK in the window cannot save"),
              std::string::npos)
        << noFolder.output;
    const RunResult help = RunTool("hyhost", "configure --help", dir);
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--at FRAME", "--ui headless|window", "--script FILE",
                               "--screenshots DIR", "--bundle PATH", "--trace FILE"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option << "\n" << help.output;
}

// An image read from a PNG, as an offscreen image.
struct Picture {
    GWorldPtr gw = nullptr;
    int w = 0, h = 0;
    explicit Picture(const fs::path& path) {
        std::vector<uint8_t> argb;
        if (!PlatformReadPNG(path.string(), argb, w, h)) return;
        const Rect r{0, 0, int16_t(h), int16_t(w)};
        NewGWorld(&gw, 32, &r, nullptr, nullptr, 0);
        PixMapHandle pm = GetGWorldPixMap(gw);
        for (int v = 0; v < h; ++v)
            std::memcpy(GetPixBaseAddr(pm) + v * GetPixRowBytes(pm), &argb[size_t(v) * w * 4],
                        size_t(w) * 4);
    }
    ~Picture() { DisposeGWorld(gw); }
    const uint8_t* At(int x, int y) const {
        PixMapHandle pm = GetGWorldPixMap(gw);
        return reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm)) + y * GetPixRowBytes(pm) +
               x * 4;
    }
};

// Pixels of a rectangle (left, top, right, bottom) that differ in two
// pictures of the same size.
int Differing(const Picture& a, const Picture& b, int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) n += std::memcmp(a.At(x, y), b.At(x, y), 4) != 0;
    return n;
}

// The preview control of the NTSC window, in the window's coordinates.
constexpr int kPreviewLeft = 20, kPreviewTop = 20, kPreviewRight = 560, kPreviewBottom = 380;
constexpr int kClipFrames = 12;

// A short real clip, H.264 in MP4, shared by the sessions below.
class ConfigureSession : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = TestDir("session");
        fs::create_directories(root_ / "made");
        const RunResult r = RunTool(
            "hyhost",
            "render --frames " + std::to_string(kClipFrames) + " -o " + Quote(root_ / "clip.mp4"),
            root_ / "made");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    static std::string Clip() { return Quote(root_ / "clip.mp4"); }

    // A fresh Preferences folder for one test.
    static fs::path Prefs(const std::string& tag) {
        const fs::path p = root_ / tag;
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }
    static RunResult Configure(const std::string& args, const std::string& script,
                               const fs::path& prefs) {
        const std::string path =
            WriteText(prefs.parent_path() / (prefs.filename().string() + ".script"), script);
        return RunTool("hyhost", "configure " + args + " --script " + Quote(path), prefs);
    }
    static fs::path root_;
};
fs::path ConfigureSession::root_;

TEST_F(ConfigureSession, OkSavesTheSliderAndTheNextRenderIsTheLiteralEffectOfIt) {
    const fs::path prefs = Prefs("ok"), shots = root_ / "ok-shots";
    const RunResult r = Configure(Clip() + " --ui headless --screenshots " + Quote(shots),
                                  "expect-window configNTSC\n"
                                  "screenshot before\n"
                                  "drag-control Sldr 2 to 75 steps 8\n"
                                  "expect-value Sldr 2 75\n"
                                  "expect-text Lgnd 2 \"75%\"\n"
                                  "expect-text Lgnd 1 \"50%\"\n"
                                  "screenshot after\n"
                                  "click-control OKay 1\n",
                                  prefs);
    ASSERT_EQ(r.status, 0) << r.output;

    // The preview changed with the slider, and nothing outside it did but the label.
    const Picture before(shots / "before.png"), after(shots / "after.png");
    ASSERT_TRUE(before.gw && after.gw);
    const int area = (kPreviewRight - kPreviewLeft) * (kPreviewBottom - kPreviewTop);
    EXPECT_GT(Differing(before, after, kPreviewLeft, kPreviewTop, kPreviewRight, kPreviewBottom),
              area / 4);

    const RunResult shown = RunTool("zorprefs", "show", prefs);
    EXPECT_NE(shown.output.find("slider 2 (magenta):  75"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("slider 1 (cyan):     50"), std::string::npos) << shown.output;

    // The clip as decoded (the starting settings change nothing), then
    // rendered with the saved settings: magenta factor 1.5 over the whole frame.
    fs::create_directories(root_ / "in");
    fs::create_directories(root_ / "out");
    ASSERT_EQ(RunTool("hyhost", "render " + Clip() + " -o " + Quote(root_ / "in/in_%04d.png"),
                      Prefs("plain"))
                  .status,
              0);
    const RunResult render =
        RunTool("hyhost", "render " + Clip() + " -o " + Quote(root_ / "out/out_%04d.png"), prefs);
    ASSERT_EQ(render.status, 0) << render.output;
    for (int frame = 1; frame <= kClipFrames; ++frame) {
        SCOPED_TRACE(frame);
        char name[16];
        std::snprintf(name, sizeof name, "%04d.png", frame);
        const Picture source(root_ / "in" / (std::string("in_") + name));
        const Picture expected(root_ / "in" / (std::string("in_") + name));
        const Picture got(root_ / "out" / (std::string("out_") + name));
        ASSERT_TRUE(source.gw && expected.gw && got.gw);
        PixelCMYReference(source.gw, expected.gw, Rect{0, 0, int16_t(source.h), int16_t(source.w)},
                          100, 150, 100, true);
        EXPECT_EQ(Differing(expected, got, 0, 0, got.w, got.h), 0);
        EXPECT_GT(Differing(source, got, 0, 0, got.w, got.h), 0);
    }
}

TEST_F(ConfigureSession, CancelLeavesThePreferencesFileByteForByte) {
    const fs::path prefs = Prefs("cancel");
    ASSERT_EQ(RunTool("zorprefs", "set --slider 1=60 --rect 0.1,0.6,0.2,0.7", prefs).status, 0);
    const std::string saved = ReadText(prefs / "kelzo-Prefs");
    ASSERT_FALSE(saved.empty());
    // Sliders, the rectangle (moved and resized), the format, then Cancel in
    // the window of the new format.
    const RunResult r = Configure(Clip() + " --ui headless",
                                  "expect-window configNTSC\n"
                                  "drag-control Sldr 1 to 90\n"
                                  "drag-control Sldr 3 to 10\n"
                                  "drag-control Clip 1 from 150 150 to 200 180 steps 5\n"
                                  "drag-control Clip 1 from 324 252 to 400 300 steps 5 shift\n"
                                  "click-control Sall 1\n"
                                  "click-control Keep 1\n"
                                  "choose Medi 1 PAL\n"
                                  "expect-window configPAL\n"
                                  "drag-control Sldr 2 to 0\n"
                                  "click-control Cncl 1\n",
                                  prefs);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadText(prefs / "kelzo-Prefs"), saved);
    // Beside the file only its lock: no temporary file was left behind.
    for (const auto& e : fs::directory_iterator(prefs)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "kelzo-Prefs" || name == "kelzo-Prefs.lock") << "left behind: " << name;
    }
}

// OK whose save fails says so in an alert over the window, with the reason,
// and configure fails; the file keeps what it held.
TEST_F(ConfigureSession, OkThatCannotSaveTellsWhyFailsAndKeepsTheOldFile) {
    struct Case {
        const char* what;
        const char* before;  // shell words run before hyhost
        bool folderReadOnly, prefsIsFolder;
        const char* reason;
    } cases[] = {
        {"a read-only settings folder", "", true, false, "is read-only"},
        {"a folder in the settings file's place", "", false, true, "is a folder, not a settings"},
        {"a file size limit", "ulimit -f 0;", false, false, "could not be written"},
    };
    for (const Case& c : cases) {
        if (c.folderReadOnly && ::geteuid() == 0) continue;  // root writes anyway
        const fs::path prefs = Prefs("save-fails");
        if (c.prefsIsFolder)
            fs::create_directory(prefs / "kelzo-Prefs");
        else
            ASSERT_EQ(RunTool("zorprefs", "set --slider 1=60", prefs).status, 0);
        const std::string saved = c.prefsIsFolder ? "" : ReadText(prefs / "kelzo-Prefs");
        if (c.folderReadOnly)
            fs::permissions(
                prefs, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                fs::perm_options::remove);
        const std::string script =
            WriteText(root_ / "save-fails.script", "drag-control Sldr 1 to 90\ncommand 'ok  '\n");
        const RunResult r = RunShell(std::string(c.before) + " XDG_CONFIG_HOME=" + Quote(prefs) +
                                     " " + Quote(BinDir() + "/hyhost") + " configure " + Clip() +
                                     " --ui headless --script " + Quote(script));
        fs::permissions(prefs, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(r.status, 6) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("[caution alert] The settings could not be saved."),
                  std::string::npos)
            << c.what << "\n"
            << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_EQ(r.output.find("the settings window closed"), std::string::npos) << c.what;
        if (!c.prefsIsFolder) {
            EXPECT_EQ(ReadText(prefs / "kelzo-Prefs"), saved) << c.what;
        }
    }
}

// The frames the host was asked for, in order, from a --trace file; a frame
// asked again at once counts once (a slider's live action sees the press
// before the move).
std::vector<std::string> FramesAsked(const fs::path& trace) {
    std::vector<std::string> frames;
    std::istringstream lines(ReadText(trace));
    const std::regex getFrame(R"(^GetFrame (-?\d+ \d+x\d+))");
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, getFrame) && (frames.empty() || frames.back() != m[1]))
            frames.push_back(m[1]);
    return frames;
}

TEST_F(ConfigureSession, TheScrubberCoversTheClipFromTheFrameClickedOnToItsEnd) {
    struct Case {
        const char* what;
        int at;
        std::string steps;
        // The placeholder's and the click's frame (the --at frame), then the
        // window's, at the size of the format it first opened in: the
        // preview's images carry over when the format changes.
        std::vector<std::string> frames;
    };
    const std::string last = std::to_string(kClipFrames - 1);
    const std::vector<Case> cases = {
        {"from the start to the end and back",
         0,
         "expect-text ClpM 1 \"0/" + last +
             "\"\n"
             "drag-control ClpS 1 to " +
             last +
             " steps 1\n"
             "expect-text ClpM 1 \"" +
             last + "/" + last +
             "\"\n"
             "click-control Adva 1\n"
             "expect-text ClpM 1 \"" +
             last + "/" + last +
             "\"\n"
             "click-control Revi 1\n",
         {"0 720x480", last + " 720x480", std::to_string(kClipFrames - 2) + " 720x480"}},
        {"from frame 4, in HD",
         4,
         "expect-text ClpM 1 \"0/7\"\n"
         "click-control Revi 1\n"
         "click-control Adva 1\n"
         "expect-text ClpM 1 \"1/7\"\n"
         "choose Medi 1 HD\n"
         "expect-window configHD\n"
         "expect-text ClpM 1 \"1/7\"\n"
         "drag-control ClpS 1 to 7 steps 1\n"
         "expect-text ClpM 1 \"7/7\"\n",
         {"4 720x480", "5 720x480", last + " 720x480"}},
        {"on the last frame, nothing further",
         kClipFrames - 1,
         "expect-text ClpM 1 \"0/0\"\n"
         "click-control Adva 1\n"
         "expect-text ClpM 1 \"0/0\"\n",
         {last + " 720x480"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path prefs = Prefs("scrub"), trace = root_ / "scrub-trace.txt";
        const RunResult r = Configure(
            Clip() + " --ui headless --at " + std::to_string(c.at) + " --trace " + Quote(trace),
            "expect-window configNTSC\n" + c.steps + "key Escape\n", prefs);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(FramesAsked(trace), c.frames);
    }
}

TEST_F(ConfigureSession, AFailedCheckOfTheScriptEndsWithItsLineAndSavesNothing) {
    const fs::path prefs = Prefs("failed-check");
    const RunResult r = Configure(Clip() + " --ui headless",
                                  "expect-window configNTSC\n"
                                  "drag-control Sldr 2 to 75\n"
                                  "expect-text Lgnd 2 \"74%\"\n"
                                  "click-control OKay 1\n",
                                  prefs);
    EXPECT_EQ(r.status, 72) << r.output;
    EXPECT_NE(r.output.find("failed-check.script:3"), std::string::npos) << r.output;
    EXPECT_NE(RunTool("zorprefs", "show", prefs).output.find("slider 2 (magenta):  50"),
              std::string::npos);
}

TEST_F(ConfigureSession, HelpHandsTheBundlesManualToTheViewerAndTheWindowStaysOpen) {
    const fs::path prefs = Prefs("help"), opened = root_ / "opened.txt";
    fs::remove(opened);
    const std::string viewer =
        WriteText(root_ / "viewer.sh",
                  "#!/bin/sh\nprintf '%s' \"$1\" > " + Quote(opened.string() + ".part") +
                      " && mv " + Quote(opened.string() + ".part") + " " + Quote(opened) + "\n");
    fs::permissions(viewer, fs::perms::owner_all);
    const RunResult r =
        RunShell("ZOR_OPENER=" + Quote(viewer) + " XDG_CONFIG_HOME=" + Quote(prefs) + " " +
                 Quote(BinDir() + "/hyhost") + " configure " + Clip() + " --ui headless --script " +
                 Quote(WriteText(root_ / "help.script",
                                 "expect-window configNTSC\n"
                                 "click-control Help 1\n"
                                 "expect-window configNTSC\n"
                                 "key Escape\n")));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Cannot locate manual"), std::string::npos) << r.output;
    // The viewer runs on its own; give it a moment to say what it was given.
    for (int i = 0; i < 100 && !fs::exists(opened); ++i) usleep(50 * 1000);
    ASSERT_TRUE(fs::exists(opened)) << "the viewer was not started";
    const fs::path manual = ReadText(opened);
    ASSERT_TRUE(fs::exists(manual)) << manual;
    EXPECT_EQ(fs::canonical(manual),
              fs::canonical(fs::path(BinDir()) / "Zorvane.bundle/Contents/Resources/manual.pdf"));
    EXPECT_EQ(ReadText(manual).substr(0, 5), "%PDF-");
}

// Help where no program opens the manual says so in the window, with the
// manual's path, and the window stays open.
TEST_F(ConfigureSession, HelpWithNoViewerSaysWhereTheManualIs) {
    const fs::path prefs = Prefs("help-no-viewer");
    const std::string script = WriteText(root_ / "help-no-viewer.script",
                                         "click-control Help 1\nexpect-window configNTSC\n"
                                         "key Escape\n");
    for (const char* environment : {"ZOR_OPENER=/bin/false", "-u ZOR_OPENER PATH=/nonexistent"}) {
        const RunResult r =
            RunShell("env " + std::string(environment) + " XDG_CONFIG_HOME=" + Quote(prefs) + " " +
                     Quote(BinDir() + "/hyhost") + " configure " + Clip() +
                     " --ui headless --script " + Quote(script));
        EXPECT_EQ(r.status, 0) << environment << "\n" << r.output;
        EXPECT_NE(r.output.find("[caution alert] No program opened the manual."), std::string::npos)
            << environment << "\n"
            << r.output;
        EXPECT_NE(r.output.find("The manual is the PDF file "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("manual.pdf. Open it with a PDF viewer."), std::string::npos)
            << r.output;
    }
}

bool HaveXvfb() { return HaveProgram("xvfb-run"); }

// The display's own libraries (the X client, D-Bus) keep caches until the
// process ends; leak checks of the window itself run headless.
const std::string kUnderXvfb =
    "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x800x24' ";

TEST_F(ConfigureSession, TheSameScriptWorksTheWindowInRealWindowsUnderXvfb) {
    if (!HaveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth): the settings "
                        "window in SDL2 "
                        "windows is not tested here";
    const fs::path prefs = Prefs("xvfb"), shots = root_ / "xvfb-shots";
    const std::string script = WriteText(root_ / "xvfb.script",
                                         "expect-window configNTSC\n"
                                         "drag-control Sldr 2 to 75 steps 8\n"
                                         "expect-text Lgnd 2 \"75%\"\n"
                                         "choose Medi 1 HD\n"
                                         "expect-window configHD\n"
                                         "expect-value Sldr 2 75\n"
                                         "screenshot hd\n"
                                         "key Return\n");
    const RunResult r =
        RunShell(kUnderXvfb + "env XDG_CONFIG_HOME=" + Quote(prefs) + " " +
                 Quote(BinDir() + "/hyhost") + " configure " + Clip() + " --ui window --script " +
                 Quote(script) + " --screenshots " + Quote(shots));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("(window backend)"), std::string::npos) << r.output;
    const std::string shown = RunTool("zorprefs", "show", prefs).output;
    EXPECT_NE(shown.find("slider 2 (magenta):  75"), std::string::npos) << shown;
    EXPECT_NE(shown.find("video format:        HD (3)"), std::string::npos) << shown;
    // The screenshot is read back from the SDL window: the HD window, drawn.
    const Picture hd(shots / "hd.png");
    ASSERT_TRUE(hd.gw);
    EXPECT_GT(hd.w, 960);
}

// "right 0.674074" from zorprefs show; -1 when it is not there.
double Fraction(const std::string& shown, const std::string& edge) {
    const size_t at = shown.find(edge + " ");
    return at == std::string::npos ? -1 : std::atof(shown.c_str() + at + edge.size() + 1);
}

TEST_F(ConfigureSession, APersonAtAnXDisplayDragsASliderAndACornerWithShiftAndPressesReturn) {
    if (!HaveXvfb() || !HaveProgram("xdotool"))
        GTEST_SKIP()
            << "xvfb-run or xdotool is not installed (scripts/deps.sh installs both): the settings "
               "window through a real X server is not tested here";
    std::string shown, log;
    int status = -1;
    // Input through a real X server is timed by the session script; on a
    // loaded machine a step can be missed, so a session is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const fs::path prefs = Prefs("person");
        const RunResult r = RunShell(kUnderXvfb + "env XDG_CONFIG_HOME=" + Quote(prefs) + " sh " +
                                     Quote(SourceDir() + "/tests/configure/xperson_session.sh") +
                                     " " + Quote(BinDir() + "/hyhost") + " " + Clip() + " " +
                                     Quote(root_ / "person.txt"));
        status = r.status;
        log = r.output + ReadText(root_ / "person.txt");
        shown = RunTool("zorprefs", "show", prefs).output;
        if (status == 0 && shown.find("slider 2 (magenta):  100") != std::string::npos &&
            Fraction(shown, "right") < 0.9)
            break;
    }
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("(window backend)"), std::string::npos) << log;
    EXPECT_NE(shown.find("slider 2 (magenta):  100"), std::string::npos) << shown;
    // Shift kept the proportions of the rectangle at mouse-down, the preview's.
    const double right = Fraction(shown, "right"), bottom = Fraction(shown, "bottom");
    EXPECT_GT(right, 0.5) << shown;
    EXPECT_LT(right, 0.9) << shown;
    EXPECT_NEAR(right, bottom, 0.01) << shown;
}

// Under a fast mouse the keys of a drag are those held when the button
// went down, as the events came, whatever the backlog: held shift and
// option resize about the centre in the proportions of mouse-down; keys
// pressed 50 ms after the press change nothing. Five runs of each, one
// CTest case a run, so the runs go side by side.
class FastMouseSession : public ConfigureSession,
                         public testing::WithParamInterface<std::tuple<std::string, int>> {};

TEST_P(FastMouseSession, ADragTakesTheKeysHeldAtThePress) {
    if (!HaveXvfb() || !HaveProgram("xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed (scripts/deps.sh installs both)";
    const std::string keys = std::get<0>(GetParam());
    // The rectangle is the whole 540 x 360 preview; the handle goes (-88, -60).
    // Held: option moves the opposite corner by (88, 60); shift keeps the
    // width (364) and gives it the height of 540 x 360: 243. Late: a plain
    // resize.
    const bool held = keys == "held";
    const double left = held ? 88 / 540.0 : 0, top = held ? 60 / 360.0 : 0, right = 452 / 540.0,
                 bottom = (held ? 303 : 300) / 360.0;
    const std::string tag = "fast-" + keys + std::to_string(std::get<1>(GetParam()));
    const fs::path prefs = Prefs(tag);
    const RunResult r = RunShell(kUnderXvfb + "env XDG_CONFIG_HOME=" + Quote(prefs) + " sh " +
                                 Quote(SourceDir() + "/tests/configure/fastmouse_session.sh") +
                                 " " + Quote(BinDir() + "/hyhost") + " " + Clip() + " " +
                                 Quote(root_ / (tag + ".txt")) + " " + keys);
    const std::string log = r.output + ReadText(root_ / (tag + ".txt"));
    ASSERT_EQ(r.status, 0) << log;
    const std::string shown = RunTool("zorprefs", "show", prefs).output;
    EXPECT_NEAR(Fraction(shown, "left"), left, 0.004) << shown;
    EXPECT_NEAR(Fraction(shown, "top"), top, 0.004) << shown;
    EXPECT_NEAR(Fraction(shown, "right"), right, 0.004) << shown;
    EXPECT_NEAR(Fraction(shown, "bottom"), bottom, 0.004) << shown;
}

INSTANTIATE_TEST_SUITE_P(FiveRuns, FastMouseSession,
                         testing::Combine(testing::Values(std::string("held"), std::string("late")),
                                          testing::Range(0, 5)),
                         [](const auto& run) {
                             return std::get<0>(run.param) + std::to_string(std::get<1>(run.param));
                         });

}  // namespace
