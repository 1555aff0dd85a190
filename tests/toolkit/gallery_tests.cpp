// The gallery end to end: a scripted headless session through every kind
// of control, a custom track loop with shift, a nested modal window, an
// alert and the colour picker; and the same gallery in real windows under
// Xvfb when it is installed.
#include <sys/wait.h>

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
    return d ? d : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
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
    for (const char* line : lines) EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "\n" << out;
}

TEST(Gallery, HeadlessSessionThroughEveryControl) {
    const auto dir = TempDir("gallery");
    std::filesystem::remove_all(dir / "shots");
    std::string out;
    const int status = RunCommand(BinDir() + "/hyhost gallery --script " + SourceDir() +
                               "/hyhost/gallery/demo.script --screenshots " + (dir / "shots").string(),
                           &out);
    ASSERT_EQ(status, 0) << out;
    ExpectLines(out, {"gallery open (headless backend)", "slider action: value 50 (step 1)",
                      "slider action: value 100 (step 11)", "command 'Helo': hello!", "command 'Keep': box is on",
                      "command 'Medi': format 2", "track: 5 steps, shift held",
                      "command 'Trak' from the custom control", "about window opened",
                      "[caution alert] Keep the changes made in the gallery?",
                      "alert over the about window answered with button 1", "about window closed",
                      "colour chosen: 0 ", "command 'ok  ': closing", "gallery closed"});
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
    std::string out;
    EXPECT_EQ(RunCommand(BinDir() + "/hyhost gallery", &out), 2);
    EXPECT_NE(out.find("needs --script"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(RunCommand(BinDir() + "/hyhost gallery --ui paper --script /dev/null", &out), 2);
    EXPECT_NE(out.find("unknown backend"), std::string::npos) << out;
}

TEST(Gallery, RealWindowsUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (apt-get install xvfb xauth): the SDL2 window backend "
                        "is not tested here";
    const auto dir = TempDir("xvfb");
    std::filesystem::remove_all(dir / "shots");
    const std::string script = WriteFile(dir / "x.script",
                                         "expect-window gallery\n"
                                         "down 490 80\ndrag 420 80 steps 5\nup 420 80\n"
                                         "click 90 85\n"
                                         "screenshot window\n"
                                         "command 'ok  '\n");
    std::string out;
    // The display's own libraries (D-Bus, the X client) keep caches until the
    // process ends; leak checks of the toolkit itself run headless.
    const int status = RunCommand("env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1280x800x24' " + BinDir() +
                               "/hyhost gallery --ui window --script " + script + " --screenshots " +
                               (dir / "shots").string(),
                           &out);
    ASSERT_EQ(status, 0) << out;
    ExpectLines(out, {"gallery open (window backend)", "slider action: value 0", "command 'Helo': hello!",
                      "gallery closed"});
    const Image shot = Load(dir / "shots" / "window.png");
    EXPECT_EQ(shot.w, 640);
    EXPECT_GT(shot.Dark(20, 14, 400, 34), 200);  // the bold title line is there and legible
}

TEST(Gallery, PersonAtAnXDisplay) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or xdotool is not installed (scripts/deps.sh installs both): input "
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
        status = RunCommand("env -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 "
                            "1280x800x24' sh " + SourceDir() + "/tests/toolkit/xinput_session.sh " +
                                BinDir() + "/hyhost " + out,
                            &log);
        RunCommand("cat " + out, &session);
        bool complete = status == 0;
        for (const char* line : {"hello!", "box is on", "shift held", "command 'ok  ': closing"})
            complete = complete && session.find(line) != std::string::npos;
        if (complete) break;
    }
    ASSERT_EQ(status, 0) << log << session;
    ExpectLines(session, {"gallery open (window backend)", "command 'Helo': hello!", "command 'Keep': box is on",
                          "shift held", "command 'ok  ': closing", "gallery closed"});
}

}  // namespace
