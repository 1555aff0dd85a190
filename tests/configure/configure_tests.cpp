// hyhost configure end to end: the command line, the host's side of the
// custom button on a real clip, and the plug-in's settings window driven
// headless, in SDL2 windows under Xvfb, and through the X server as a person
// would drive it.
#include "configure_fixture.h"

namespace {

TEST(ConfigureCommand, RefusesWhatCannotWorkWithItsOwnStatus) {
    const fs::path dir = TestDir("refuses");
    const std::string script = WriteText(dir / "ok.script", "command 'ok  '\n");
    fs::create_directories(dir / "file-not-folder");
    WriteText(dir / "blocker", "");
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
        {"missing script", "--ui headless --script /nonexistent.script", 3, "cannot read the script"},
        {"bundle missing", "--bundle /nonexistent.bundle --script " + script, 4, "/nonexistent.bundle"},
        {"screenshots under a file", "--script " + script + " --screenshots " + Quote(dir / "blocker" / "shots"), 5,
         "cannot make"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = RunShell("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + Quote(dir) + " " +
                               Quote(BinDir() + "/hyhost") + " configure " + c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    const RunResult help = RunTool("hyhost", "configure --help", dir);
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--at FRAME", "--ui headless|window", "--script FILE", "--screenshots DIR",
                               "--bundle PATH", "--trace FILE"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option << "\n" << help.output;
}

}  // namespace
