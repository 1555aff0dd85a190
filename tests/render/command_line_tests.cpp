// The command lines of hyhost and the tools as a careless or hostile user
// meets them: control bytes in names and values, numbers that would wrap,
// traces that cannot be written, messages in the user's terms, memory
// limits, and the version every command gives.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HyhostRun.h"

namespace fs = std::filesystem;

namespace {

// Single quotes pass control bytes and backslashes through the shell unchanged. The text must hold
// no single quote of its own, which would end the word early; that is why the rescompile case
// below lets printf make its quotes from \047.
std::string Q(const std::string& s) { return "'" + s + "'"; }
std::string Tool(const std::string& name) { return Q(BinDir() + "/" + name); }

// The two streams are kept apart, so that a test can tell a result on standard output from a
// message on standard error.
struct Ran {
    int status;  // -1: ended by a signal
    std::string out, err;
};

// Runs a shell command line in dir; its standard output and error are kept.
Ran Shell(const std::string& cmd, const fs::path& dir) {
    const fs::path out = dir / ".stdout", err = dir / ".stderr";
    // The braces put the whole command line, even several commands joined by && or ;, under one
    // pair of redirections. The cd comes first, so relative names in the command land in dir.
    const int raw = std::system(("cd " + Q(dir.string()) + " && { " + cmd + " ; } >" +
                                 Q(out.string()) + " 2>" + Q(err.string()))
                                    .c_str());
    // The files are read here, before they are removed below. The status is that of the shell: a
    // command inside it that a signal ends usually shows as 128 plus the signal's number, such as
    // 134 for SIGABRT, and -1 is left for a shell that did not exit normally.
    Ran r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

// Files in dir but the kept output streams.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    // Nothing is filtered here: the streams are missing because Shell has already removed them, so
    // call this only after Shell returns. Subfolders are listed but not entered, and the order is
    // unspecified.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    return names;
}

// Gives each test a fresh folder with two parts: prefs for the settings and work for the commands
// to run in. As they are apart, whatever turns up in work was put there by a command under test.
class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("zor-command-line-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an earlier run that was cut short may
        // bear the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prefs");
        fs::create_directories(dir_ / "work");
    }
    void TearDown() override {
        std::error_code ec;
        // With an error code the removal does not throw on a file system error, so a failed
        // cleanup does not fail the test.
        fs::remove_all(dir_, ec);
    }
    // hyhost with the test's own Preferences folder.
    std::string Hyhost() const {
        // The assignment holds for this one command only and must stand directly before it, so
        // anything else, such as a ulimit, goes in front of the whole string.
        return "XDG_CONFIG_HOME=" + Q((dir_ / "prefs").string()) + " " + Tool("hyhost");
    }
    fs::path Work() const { return dir_ / "work"; }
    fs::path dir_;
};

// An escape sequence that retitles a terminal, and a C1 control.
const std::string kEscape = "\x1b]0;owned\x07";
// This is U+009B in UTF-8, which some terminals take as the start of a control sequence. Both its
// bytes are above 0x7F, so an escaper that looks only for bytes below 0x20 would let it through.
const std::string kC1 = "\xc2\x9b";

TEST_F(CommandLine, OutsideTextReachesTheTerminalEscaped) {
    const std::string e = kEscape + kC1;
    const std::string bad = Q(e);
    const std::string prefs = "XDG_CONFIG_HOME=" + Q((dir_ / "prefs").string()) + " ";
    struct Case {
        const char* what;
        std::string cmd;
    } cases[] = {
        {"input", Hyhost() + " render " + Q("in" + e + ".mp4") + " -o o.mkv"},
        {"output", Hyhost() + " render --frames 2 -o " + Q("nodir" + e + "/o.mkv")},
        {"--codec", Hyhost() + " render --frames 2 -o o.mkv --codec " + bad},
        {"--preset", Hyhost() + " render --frames 2 -o o.mp4 --preset " + Q("fast" + e)},
        {"--size", Hyhost() + " render -o o.mkv --size " + Q("16x16" + e)},
        {"--range", Hyhost() + " render -o o.mkv --range " + Q("1:" + e)},
        {"--sliders", Hyhost() + " render -o o.mkv --sliders " + Q("1,1,1" + e)},
        {"--bundle", Hyhost() + " render -o o.mkv --bundle " + Q("/nope" + e)},
        {"--trace", Hyhost() + " render --frames 2 -o o.mkv --trace " + Q("/nodir" + e + "/t")},
        {"unknown option", Hyhost() + " info --" + bad},
        {"unknown command", Hyhost() + " " + bad},
        {"XDG_CONFIG_HOME",
         "printf 'key Escape\\n' > s.script && XDG_CONFIG_HOME=" + Q("/nope" + e) + " " +
             Tool("hyhost") + " configure --ui headless --script s.script"},
        {"ZOR_EFFECT_PATH", prefs + "ZOR_EFFECT_PATH=" + bad + " " + Tool("hyhost") +
                                " thumbnail --frames 2 -o t.png"},
        {"resdump", Tool("resdump") + " " + bad},
        {"rescompile source", Tool("rescompile") + " " + bad + " out.rsrc"},
        {"rescompile output", "printf 'file \\047rsrc\\047 \\047RSED\\047\\n' > s.r && " +
                                  Tool("rescompile") + " s.r " + Q("nodir" + e + "/out.rsrc")},
        {"zorprefs --file", Tool("zorprefs") + " show --file " + Q("/nodir" + e + "/p")},
        {"zorprefs command", Tool("zorprefs") + " " + bad},
        {"zorprefs XDG_CONFIG_HOME",
         "XDG_CONFIG_HOME=" + Q("/nope" + e) + " " + Tool("zorprefs") + " show"},
    };
    for (const Case& c : cases) {
        const Ran r = Shell(c.cmd, Work());
        // The streams are joined because the cases cover several tools and only the wording
        // matters here, not where it is printed or the exit status.
        const std::string said = r.out + r.err;
        // The doubled backslashes make this a search for the visible text \x1B, with upper-case
        // digits, while the printable part between the control bytes stays as it was.
        EXPECT_NE(said.find("\\x1B]0;owned\\x07"), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find("\\xC2\\x9B"), std::string::npos) << c.what << ": " << said;
        // Finding the escaped form is not enough: a message could give the text twice, once raw,
        // so the raw bytes must be absent too.
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << c.what;
        EXPECT_EQ(said.find('\x07'), std::string::npos) << c.what;
        EXPECT_EQ(said.find(kC1), std::string::npos) << c.what;
    }
}

TEST_F(CommandLine, SizesThatWouldWrapAreRefused) {
    // 4294967312 is 2^32 + 16 and 18446744073709551632 is 2^64 + 16: cut to 32 or 64 bits, both
    // would pass for a width of 16. The others are a negative number, a third or missing part, and
    // 4097, which wraps nowhere but is refused too.
    for (const char* size : {"4294967312x16", "16x4294967312", "18446744073709551632x16", "-16x16",
                             "16x16x16", "4097x16", "x16", "16x"}) {
        const Ran r = Shell(Hyhost() + " render --frames 2 -o o.mkv --size " + size, Work());
        EXPECT_EQ(r.status, 2) << size << ": " << r.err;
        EXPECT_NE(r.err.find("--size wants WIDTHxHEIGHT"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Work() / "o.mkv")) << size;
    }
    // Six digits with leading zeros are still 32, so a size is judged by its value and not by its
    // length.
    const Ran ok = Shell(Hyhost() + " render --frames 2 -o o.mkv --size 000032x16", Work());
    EXPECT_EQ(ok.status, 0) << ok.err;
}

TEST_F(CommandLine, ATraceThatCannotBeWrittenFailsTheCommand) {
    struct Case {
        const char* what;
        std::string args;
        const char* message;
        const char* output;
    } cases[] = {
        {"render, the trace is the output", "render --frames 2 -o x.mkv --trace x.mkv",
         "the trace file x.mkv is the output", "x.mkv"},
        {"render, the same file by another path", "render --frames 2 -o x.mkv --trace ./x.mkv",
         "is the output", "x.mkv"},
        {"thumbnail, the trace is the output", "thumbnail --frames 2 -o t.png --trace t.png",
         "is the output", "t.png"},
        {"render, a full device", "render --frames 2 -o x.mkv --trace /dev/full",
         "the trace could not be written", "x.mkv"},
        {"thumbnail, a full device", "thumbnail --frames 2 -o t.png --trace /dev/full",
         "the trace could not be written", "t.png"},
    };
    // /dev/full opens normally and fails on writing, so that error can only show once the trace is
    // written out. In every case the output must be gone as well, which also keeps one case's file
    // from misleading the next.
    for (const Case& c : cases) {
        const Ran r = Shell(Hyhost() + " " + c.args, Work());
        EXPECT_EQ(r.status, 5) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(fs::exists(Work() / c.output)) << c.what;
    }
    // A trace that can be written still is, beside the output.
    const Ran r = Shell(Hyhost() + " render --frames 2 -o x.mkv --trace x.trace", Work());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(Work() / "x.trace").find("GetFrame"), std::string::npos);
}

TEST_F(CommandLine, MessagesSayWhatIsWrongInTheUsersTerms) {
    // The default clip has frames 0 to 149.
    Ran r = Shell(Hyhost() + " render -o o.mkv --range 150:", Work());
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("--range 150: starts after the render's last frame"), std::string::npos)
        << r.err;
    // The message must repeat the range as typed, not with its open end filled in as 149.
    EXPECT_EQ(r.err.find("150:149"), std::string::npos) << r.err;

    r = Shell(Hyhost() + " render --frames 2 -o s_%99999d.png", Work());
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("a frame number such as %04d"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("every frame would be s_0"), std::string::npos) << r.err;
    // The name comes to 250 + 1 + 4 + 4 = 259 bytes once the number is filled in, over the 255
    // named in the message.
    r = Shell(Hyhost() + " render --frames 2 -o " + std::string(250, 'n') + "_%04d.png", Work());
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("a file name holds at most 255"), std::string::npos) << r.err;
    // Both patterns must be refused without leaving even a first frame behind.
    EXPECT_TRUE(Entries(Work()).empty());
}

TEST_F(CommandLine, EveryToolGivesItsVersion) {
    for (const char* tool : {"hyhost", "zorprefs", "resdump", "rescompile"}) {
        const Ran r = Shell(Tool(tool) + " --version", Work());
        EXPECT_EQ(r.status, 0) << tool << ": " << r.err;
        // The whole output is compared, so an extra line or a different tool name fails too.
        EXPECT_EQ(r.out, std::string(tool) + " " + ZOR_VERSION + "\n");
    }
}

TEST_F(CommandLine, InfoSaysTheVersionTheBundleAndTheSettingsInWords) {
    // The file is written where Hyhost() points XDG_CONFIG_HOME, so info reads these settings.
    // Slider 2 is not set, and the magenta 50% expected below is what info gives for it.
    ASSERT_EQ(Shell(Tool("zorprefs") + " set --file " + Q((dir_ / "prefs/kelzo-Prefs").string()) +
                        " --slider 1=80 --slider 3=10 --rect 0.25,0.75,0,0.5 --format pal",
                    Work())
                  .status,
              0);
    const Ran r = Shell(Hyhost() + " info", Work());
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& line :
         {std::string("hyhost:  ") + ZOR_VERSION, std::string("bundle:  /"),
          std::string("flags:   filter (0x0080), video (0x0100), custom button (0x0200), "
                      "host sliders (0x1000)"),
          std::string("memory:  48.8 KiB (50000 bytes)"),
          std::string("sliders:   cyan 80%, magenta 50%, yellow 10% (factors 1.30, 1.00, 0.20)"),
          std::string("rectangle: left 0.25, right 0.75, top 0, bottom 0.5 of the frame"),
          std::string("format:    PAL")})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// Out of memory, for a frame or for a thread, is one failure: exit 1, a
// message, and nothing left in the output's folder; never a signal.
TEST_F(CommandLine, AMemoryLimitFailsARenderCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here";
#endif
    const fs::path clip = dir_ / "clip1080.mp4";
    // The clip is made without a limit and outside the work folder, which is emptied after each
    // render.
    ASSERT_EQ(Shell(Hyhost() + " render --frames 12 --size 1920x1080 --codec mpeg4 -o " +
                        Q(clip.string()),
                    Work())
                  .status,
              0);
    int failed = 0;
    for (const int megabytes : {250, 300, 350, 400, 450, 500}) {
        for (const char* output : {"o.mkv --codec ffv1", "o.mp4", "o_%02d.png"}) {
            // ulimit -v counts in KiB, so 250 becomes 250000 KiB of address space. The parentheses
            // confine the limit to a subshell.
            const Ran r = Shell("(ulimit -v " + std::to_string(megabytes * 1000) + "; " + Hyhost() +
                                    " render " + Q(clip.string()) + " -o " + output + ")",
                                Work());
            const std::string what = std::to_string(megabytes) + " MB, " + output;
            // A crash under the limit gives some other status and stops the test here, while
            // success is allowed because the higher limits may be enough.
            ASSERT_TRUE(r.status == 0 || r.status == 1) << what << ": " << r.status << " " << r.err;
            if (r.status == 1) {
                ++failed;
                EXPECT_NE(r.err.find("out of memory"), std::string::npos) << what << ": " << r.err;
                // front() is evaluated only when the check fails, that is when the list has an
                // entry.
                EXPECT_TRUE(Entries(Work()).empty()) << what << ": " << Entries(Work()).front();
            }
            // A render that succeeded leaves its output, which would otherwise count against the
            // next one.
            fs::remove_all(Work());
            fs::create_directories(Work());
        }
    }
    // If every render fitted its limit, the checks on failure above would never have run.
    EXPECT_GT(failed, 0) << "no limit was low enough to fail a render";
}

}  // namespace
