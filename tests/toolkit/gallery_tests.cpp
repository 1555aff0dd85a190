// The gallery end to end: a scripted headless session through every kind
// of control, a custom track loop with shift, a nested modal window, an
// alert and the colour picker; and the same gallery in real windows under
// Xvfb when it is installed.
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/PNGFile.h"
#include "toolkit_fixture.h"

namespace {

std::string BinDir() {
    const char* d = std::getenv("ZOR_BIN_DIR");
    return d ? d : ".";
}
// The source tree: $ZOR_SOURCE_DIR, else two folders above this file.
std::string SourceDir() {
    const char* d = std::getenv("ZOR_SOURCE_DIR");
    return d ? d
             : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

// Runs a command line of our own making; answers its exit status and output.
int RunCommand(const std::string& command, std::string* output) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) output->append(buf.data(), n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Image {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    const uint8_t* at(int x, int y) const { return &px[size_t(y * w + x) * 4]; }
    // Pixels in the area darker than grey: text and frames.
    int Dark(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y)[1] < 96 && at(x, y)[2] < 96;
        return n;
    }
};

Image Load(const std::filesystem::path& p) {
    Image img;
    EXPECT_TRUE(PlatformReadPNG(p.string(), img.px, img.w, img.h)) << p;
    return img;
}

void ExpectLines(const std::string& out, std::initializer_list<const char*> lines) {
    for (const char* line : lines)
        EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "\n" << out;
}

// What the demo tour prints, in either backend.
#define TOUR_LINES                                                                         \
    "slider action: value 50 (step 1)", "slider action: value 100 (step 11)",              \
        "command 'Helo': hello!", "command 'Keep': box is on", "command 'Medi': format 2", \
        "track: 5 steps, shift held", "command 'Trak' from the custom control",            \
        "about window opened", "[caution alert] Keep the changes made in the gallery?",    \
        "alert over the about window answered with button 1", "about window closed",       \
        "colour chosen: 0 ", "command 'ok  ': closing", "gallery closed"

// Runs a command under a fresh X server of its own.
std::string UnderXvfb(const std::string& command) {
    // The display's own libraries (D-Bus, the X client) keep caches until the
    // process ends; leak checks of the toolkit itself run headless.
    return "env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 "
           "1280x800x24' " +
           command;
}

bool Have(const char* tools) {
    return std::system((std::string("for t in ") + tools +
                        "; do command -v $t >/dev/null 2>&1 || exit 1; done")
                           .c_str()) == 0;
}

TEST(Gallery, HeadlessSessionThroughEveryControl) {
    const auto dir = TempDir("gallery");
    std::filesystem::remove_all(dir / "shots");
    std::string out;
    const int status =
        RunCommand(BinDir() + "/hyhost gallery --ui headless --script " + SourceDir() +
                       "/tools/gallery/demo.script --screenshots " + (dir / "shots").string(),
                   &out);
    ASSERT_EQ(status, 0) << out;
    ExpectLines(out, {"gallery open (headless backend)", TOUR_LINES});
    // The dragged slider's thumb sits at the right end; the label says so.
    const Image slider = Load(dir / "shots" / "02-slider-dragged.png");
    ASSERT_EQ(slider.w, 640);
    EXPECT_GT(slider.Dark(566, 72, 612, 90), 20);  // "100%"
    const uint8_t* track = slider.at(500, 80);     // the filled part of the track, blue
    EXPECT_GT(track[3], 150);
    EXPECT_LT(track[1], 100);
    // The about window and the picker were screenshot while they were modal.
    EXPECT_EQ(Load(dir / "shots" / "04-about.png").w, 360);
    const Image picker = Load(dir / "shots" / "05-colour-picker.png");
    EXPECT_EQ(picker.w, 400);
    EXPECT_GT(picker.Dark(16, 14, 200, 32), 40);  // the prompt
}

TEST(Gallery, RefusesBadCommandLines) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"",
         "there is no display: give --script FILE"},  // headless is the default only with no display
        {"--ui headless", "the headless backend needs --script FILE"},
        {"--ui paper --script /dev/null", "--ui wants headless or window, not 'paper'"},
        {"--script", "needs a value"},
        {"extra", "no arguments are taken"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunCommand(
                      "env -u DISPLAY -u WAYLAND_DISPLAY " + BinDir() + "/hyhost gallery " + c.args,
                      &out),
                  2)
            << c.args << "\n"
            << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

// Its help is every command's: the same rule for the backend as configure's,
// and --help among the options.
TEST(Gallery, HelpSaysWhichBackendIsTheDefault) {
    std::string out;
    ASSERT_EQ(RunCommand(BinDir() + "/hyhost gallery --help", &out), 0) << out;
    ExpectLines(out, {"usage: hyhost gallery",
                      "real windows (the default where $DISPLAY is set) or headless", "--help",
                      "--bundle DIR"});
}

// Garbage given to the gallery comes back escaped: no byte of it reaches
// the terminal as it is (an escape sequence could retitle or clear it).
TEST(Gallery, GarbageIsEchoedEscaped) {
    const auto dir = TempDir("garbage");
    const std::string garbage = "\x1b]0;owned\x07\x1b[2J\xff\xfe";
    const std::string script = WriteFile(dir / "bad.script", garbage + " 1 2\n");
    for (const std::string& args :
         {"--script " + script, "--script " + script + " '--" + garbage + "'"}) {
        std::string out;
        EXPECT_NE(RunCommand(BinDir() + "/hyhost gallery " + args, &out), 0);
        EXPECT_EQ(out.find_first_of("\x1b\x07\xff"), std::string::npos) << out;
        EXPECT_NE(out.find("\\x1B]0;owned\\x07"), std::string::npos) << out;
    }
}

// The documented tour in real windows: the same session as headless (an
// alert does not take the script's next clicks), with screenshots read back
// from the windows.
TEST(Gallery, RealWindowsUnderXvfb) {
    if (!Have("xvfb-run"))
        GTEST_SKIP()
            << "xvfb-run is not installed (apt-get install xvfb xauth): the SDL2 window backend "
               "is not tested here";
    const auto dir = TempDir("xvfb");
    std::filesystem::remove_all(dir / "shots");
    std::string out;
    const int status = RunCommand(
        UnderXvfb(BinDir() + "/hyhost gallery --ui window --script " + SourceDir() +
                  "/tools/gallery/demo.script --screenshots " + (dir / "shots").string()),
        &out);
    ASSERT_EQ(status, 0) << out;
    ExpectLines(out, {"gallery open (window backend)", TOUR_LINES});
    const Image shot = Load(dir / "shots" / "01-gallery.png");
    EXPECT_EQ(shot.w, 640);
    EXPECT_GT(shot.Dark(20, 14, 400, 34), 200);  // the bold title line is there and legible
    EXPECT_EQ(Load(dir / "shots" / "05-colour-picker.png").w, 400);
}

// Made larger by a window manager, a window shows its ground beyond its
// port, not what the new surface held.
TEST(Gallery, ResizedWindowShowsItsGround) {
    if (!Have("xvfb-run xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed (scripts/deps.sh installs both)";
    const auto dir = TempDir("resize");
    const std::string script =
        WriteFile(dir / "r.script", "wait 1500\nscreenshot resized\ncommand 'ok  '\n");
    Image shot;
    std::string out;
    // The resize comes from outside, timed against the script's wait: tried again when it came late.
    for (int attempt = 0; attempt < 3 && shot.w != 800; ++attempt) {
        std::filesystem::remove_all(dir / "shots");
        out.clear();
        ASSERT_EQ(RunCommand(UnderXvfb("sh " + SourceDir() + "/tests/toolkit/resize_session.sh " +
                                       BinDir() + "/hyhost " + script + " " +
                                       (dir / "shots").string() + " " + (dir / "out.txt").string()),
                             &out),
                  0)
            << out;
        shot = Load(dir / "shots" / "resized.png");
    }
    ASSERT_EQ(shot.w, 800) << out;
    ASSERT_EQ(shot.h, 600);
    for (const auto& [x, y] : {std::pair{700, 100}, std::pair{100, 550}, std::pair{799, 599}})
        EXPECT_EQ((std::vector<int>{shot.at(x, y)[1], shot.at(x, y)[2], shot.at(x, y)[3]}),
                  (std::vector<int>{0xEC, 0xEC, 0xEC}))
            << x << "," << y;
}

TEST(Gallery, WindowsWithoutADisplayFailAtOnce) {
    struct Case {
        const char* env;
        const char* args;
        const char* says;
    } cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "",
         "no display to open windows on"},
        {"env SDL_VIDEODRIVER=offscreen", "",
         "\"offscreen\" video driver shows no window: give a --script"},
        // Without XDG_RUNTIME_DIR, a try of SDL's Wayland driver would add a
        // line of libwayland's own on every retry.
        {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR DISPLAY=:65432", "",
         "no display could be opened (DISPLAY=:65432 does not answer)"},
    };
    for (const Case& c : cases) {
        std::string out;
        const int status = RunCommand(std::string(c.env) + " timeout 20 " + BinDir() +
                                          "/hyhost gallery --ui window " + c.args,
                                      &out);
        EXPECT_EQ(status, 3) << c.env << "\n" << out;  // not 124: it did not wait for the timeout
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1)
            << "one line, the one that matters:\n"
            << out;
    }
    // Asked for by name, the offscreen driver serves a script.
    std::string out;
    EXPECT_EQ(
        RunCommand("env SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 timeout 20 " +
                       BinDir() + "/hyhost gallery --ui window --script " + SourceDir() +
                       "/tools/gallery/demo.script --screenshots " + TempDir("offscreen").string(),
                   &out),
        0)
        << out;
    ExpectLines(out, {"gallery open (window backend)", TOUR_LINES});
}

TEST(Gallery, PersonAtAnXDisplay) {
    if (!Have("xvfb-run xdotool"))
        GTEST_SKIP()
            << "xvfb-run or xdotool is not installed (scripts/deps.sh installs both): input "
               "through a real X server is not tested here";
    const auto dir = TempDir("xinput");
    const std::string out = (dir / "out.txt").string();
    std::string log, session;
    int status = -1;
    // Input through a real X server is timed by the session script; on a
    // loaded machine a step can be missed, so a failed session is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        log.clear();
        session.clear();
        status = RunCommand(UnderXvfb("sh " + SourceDir() + "/tests/toolkit/xinput_session.sh " +
                                      BinDir() + "/hyhost " + out),
                            &log);
        RunCommand("cat " + out, &session);
        bool complete = status == 0;
        for (const char* line : {"hello!", "box is on", "shift held", "about window closed",
                                 "command 'ok  ': closing"})
            complete = complete && session.find(line) != std::string::npos;
        if (complete) break;
    }
    ASSERT_EQ(status, 0) << log << session;
    // Return still reaches the gallery after the about window closed.
    ExpectLines(session, {"gallery open (window backend)", "command 'Helo': hello!",
                          "command 'Keep': box is on", "shift held", "about window closed",
                          "command 'ok  ': closing", "gallery closed"});
}

// A window a person has moved is where they put it: the about window, a
// layout window placed "over-parent", opens over the gallery there.
TEST(Gallery, AboutOpensOverTheGalleryWhereItWasMoved) {
    if (!Have("xvfb-run xdotool"))
        GTEST_SKIP() << "xvfb-run or xdotool is not installed (scripts/deps.sh installs both): "
                        "windows moved "
                        "through a real X server are not tested here";
    const auto dir = TempDir("move");
    std::string log;
    for (int attempt = 0; attempt < 3; ++attempt) {  // timed through a real X server, as above
        log.clear();
        const int status =
            RunCommand(UnderXvfb("sh " + SourceDir() + "/tests/toolkit/move_session.sh " +
                                 BinDir() + "/hyhost " + (dir / "out.txt").string()),
                       &log);
        if (status == 0 && log.find("gallery at 500,300") != std::string::npos) break;
    }
    // The gallery is 640 x 460, the about window 360 x 170: centred across, a third down.
    ExpectLines(log, {"gallery at 500,300", "about at 640,396"});
}

// The example script and layout of docs/toolkit.md work as they are written.
TEST(Gallery, TheToolkitDocsExamplesRunAsWritten) {
    const auto dir = TempDir("docs");
    std::string out;
    EXPECT_EQ(RunCommand("sh " + SourceDir() + "/tests/toolkit/docs_examples.sh " + SourceDir() +
                             "/docs/toolkit.md " + BinDir() + " " + dir.string(),
                         &out),
              0)
        << out;
}

}  // namespace
