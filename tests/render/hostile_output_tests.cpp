// hyhost's output under careless and hostile use: a link planted where the
// temporary file used to go, a read-only file replaced, the input named as
// the output, a sequence whose third file cannot be replaced, a file size
// limit, formats that write files of their own, a folder in the output's
// place, and signals in the middle of a render. Each case says what must be
// left as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HyhostRun.h"

namespace fs = std::filesystem;

namespace {

std::string Hyhost() { return "'" + BinDir() + "/hyhost'"; }

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// A shell command line; its standard error is kept.
RunResult Shell(const std::string& cmd, const fs::path& scratch) {
    const fs::path err = scratch / "stderr.txt";
    const int raw = std::system((cmd + " >/dev/null 2>" + Q(err)).c_str());
    RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(err)};
    fs::remove(err);
    return r;
}

// Hidden entries (temporary files and folders) left in a folder.
std::vector<std::string> Hidden(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
    return names;
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

class HostileOutput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("zor-hostile-output-" + std::to_string(getpid()));
        fs::create_directories(root_);
        const RunResult r =
            Shell(Hyhost() + " render --frames 8 --size 96x64 -o " + Q(root_ / "clip.mp4"), root_);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() {
        // An immutable file left by a failed case must not stop the clean-up.
        // (Where chattr fails, there is nothing immutable to clear.)
        if (std::system(("chattr -R -i " + Q(root_) + " 2>/dev/null").c_str()) != 0) {
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static fs::path root_;
};
fs::path HostileOutput::root_;

struct Case {
    const char* what;
    // Prepares the case's folder; gives the command line (a render), or
    // nothing where the machine cannot set the case up.
    std::function<std::string(const fs::path& dir)> setup;
    int status;
    std::string message;  // in standard error; empty for none wanted
    // What must hold afterwards.
    std::function<void(const fs::path& dir)> check;
    const char* unwanted = nullptr;  // never in standard error
};

TEST_F(HostileOutput, EveryCaseLeavesWhatItMustAsItWas) {
    const fs::path clip = root_ / "clip.mp4";
    const std::string clipBytes = ReadFile(clip);
    const std::string render = Hyhost() + " render ";
    const std::string small = " --frames 5 --size 96x64";
    auto clipUntouched = [&](const fs::path&) {
        EXPECT_TRUE(ReadFile(clip) == clipBytes) << "the input was written";
    };

    const std::vector<Case> cases = {
        {"a link planted at the old temporary name",
         [&](const fs::path& dir) {
             std::ofstream(dir / "victim") << "keep me";
             // The shell plants the link under its own process number, which
             // hyhost keeps when the shell hands over to it.
             return "ln -s " + Q(dir / "victim") + " " + Q(dir) +
                    "/.out.mp4.hyhost-$$.mp4 && exec " + render + Q(clip) + small + " -o " +
                    Q(dir / "out.mp4");
         },
         0, "",
         [](const fs::path& dir) {
             EXPECT_TRUE(ReadFile(dir / "victim") == "keep me") << "the link's target was written";
             EXPECT_GT(fs::file_size(dir / "out.mp4"), 1000u);
             EXPECT_FALSE(fs::is_symlink(dir / "out.mp4"));
             // The planted link is left as it was, and then cleared away.
             for (const std::string& name : Hidden(dir)) {
                 EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
                 fs::remove(dir / name);
             }
         }},
        {"a read-only video replaced keeps its mode",
         [&](const fs::path& dir) {
             std::ofstream(dir / "out.mp4") << "old";
             fs::permissions(dir / "out.mp4", fs::perms(0444));
             return render + Q(clip) + small + " -o " + Q(dir / "out.mp4");
         },
         0, "",
         [](const fs::path& dir) {
             EXPECT_EQ(ModeOf(dir / "out.mp4"), 0444u);
             EXPECT_GT(fs::file_size(dir / "out.mp4"), 1000u);
         }},
        {"a read-only frame of a sequence replaced keeps its mode",
         [&](const fs::path& dir) {
             std::ofstream(dir / "f_0002.png") << "old";
             fs::permissions(dir / "f_0002.png", fs::perms(0444));
             return render + Q(clip) + small + " -o " + Q(dir / "f_%04d.png");
         },
         0, "",
         [](const fs::path& dir) {
             EXPECT_EQ(ModeOf(dir / "f_0002.png"), 0444u);
             EXPECT_NE(ReadFile(dir / "f_0002.png"), "old");
         }},
        {"the output is the input",
         [&](const fs::path&) { return render + Q(clip) + small + " -o " + Q(clip); }, 5,
         "is the input", clipUntouched},
        {"the output is the input spelled another way",
         [&](const fs::path& dir) {
             return render + Q(clip) + small + " -o " +
                    Q(dir / ".." / ".." / ".." / clip.filename());
         },
         5, "is the input", clipUntouched},
        {"the output is a symbolic link to the input",
         [&](const fs::path& dir) {
             fs::create_symlink(clip, dir / "link.mp4");
             return render + Q(clip) + small + " -o " + Q(dir / "link.mp4");
         },
         5, "the same file under another name", clipUntouched},
        {"the input is a symbolic link to the output",
         [&](const fs::path& dir) {
             fs::create_symlink(clip, dir / "link.mp4");
             return render + Q(dir / "link.mp4") + small + " -o " + Q(clip);
         },
         5, "the same file under another name", clipUntouched},
        {"the output is a hard link to the input",
         [&](const fs::path& dir) {
             fs::create_hard_link(clip, dir / "hard.mp4");
             return render + Q(clip) + small + " -o " + Q(dir / "hard.mp4");
         },
         5, "the same file under another name", clipUntouched},
        {"the trace is the input",
         [&](const fs::path& dir) {
             return render + Q(clip) + small + " --trace " + Q(clip) + " -o " + Q(dir / "out.mp4");
         },
         5, "the trace file " + clip.string() + " is the input",
         [&](const fs::path& dir) {
             clipUntouched(dir);
             EXPECT_FALSE(fs::exists(dir / "out.mp4"));
         }},
        {"a sequence written over its own frames",
         [&](const fs::path& dir) {
             const RunResult made =
                 Shell(render + Q(clip) + small + " -o " + Q(dir / "in_%04d.png"), dir);
             EXPECT_EQ(made.status, 0) << made.err;
             std::ofstream(dir / "frame3.txt") << ReadFile(dir / "in_0003.png");
             return render + Q(dir / "in_%04d.png") + " -o " + Q(dir / "in_%04d.png");
         },
         5, "in_0001.png is the input",
         [](const fs::path& dir) {
             EXPECT_TRUE(ReadFile(dir / "in_0003.png") == ReadFile(dir / "frame3.txt"));
         }},
        {"a thumbnail written over a frame of its input",
         [&](const fs::path& dir) {
             const RunResult made =
                 Shell(render + Q(clip) + small + " -o " + Q(dir / "in_%04d.png"), dir);
             EXPECT_EQ(made.status, 0) << made.err;
             std::ofstream(dir / "frame1.txt") << ReadFile(dir / "in_0001.png");
             return Hyhost() + " thumbnail " + Q(dir / "in_%04d.png") + " -o " +
                    Q(dir / "in_0001.png");
         },
         5, "in_0001.png is the input",
         [](const fs::path& dir) {
             EXPECT_TRUE(ReadFile(dir / "in_0001.png") == ReadFile(dir / "frame1.txt"));
         }},
        {"a file size limit fails the render in words, not by the signal",
         [&](const fs::path& dir) {
             // 2 blocks (of 512 bytes in dash, 1024 in bash) at most: the video
             // (about 6 KB) and each frame (about 3 KB) run past it.
             return "ulimit -f 2 && exec " + render + Q(clip) + small + " -o " + Q(dir / "out.mp4");
         },
         5, "File too large",
         [](const fs::path& dir) { EXPECT_FALSE(fs::exists(dir / "out.mp4")); }},
        {"a format that writes files of its own is refused",
         [&](const fs::path& dir) {
             return render + Q(clip) + small + " -o " + Q(dir / "list.m3u8");
         },
         5, "writes files of its own", [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
        {"an image name without a frame number is refused",
         [&](const fs::path& dir) {
             return render + Q(clip) + small + " -o " + Q(dir / "still.jpg");
         },
         5, "hyhost thumbnail", [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }},
        {"a sequence past a file size limit names its first frame, once",
         [&](const fs::path& dir) {
             return "ulimit -f 2 && exec " + render + Q(clip) + small + " -o " +
                    Q(dir / "s_%04d.png");
         },
         5, "s_0001.png: write failed (File too large)",
         [](const fs::path& dir) { EXPECT_TRUE(fs::is_empty(dir)); }, "libpng"},
        {"a video target that is a folder is refused before the render",
         [&](const fs::path& dir) {
             fs::create_directories(dir / "out.mp4");
             return render + Q(clip) + small + " --trace " + Q(dir / "trace.txt") + " -o " +
                    Q(dir / "out.mp4");
         },
         5, "a folder of that name is in the way",
         [](const fs::path& dir) {
             EXPECT_TRUE(fs::is_directory(dir / "out.mp4"));
             EXPECT_FALSE(fs::exists(dir / "trace.txt")) << "the render ran";
         }},
        {"a sequence whose third file cannot be replaced",
         [&](const fs::path& dir) {
             for (int n : {1, 2, 4, 5})
                 std::ofstream(dir / ("o_000" + std::to_string(n) + ".png")) << "old " << n;
             fs::create_directories(dir / "o_0003.png");
             return render + Q(clip) + small + " -o " + Q(dir / "o_%04d.png");
         },
         5, "o_0003.png",
         [](const fs::path& dir) {
             for (int n : {1, 2, 4, 5})
                 EXPECT_TRUE(ReadFile(dir / ("o_000" + std::to_string(n) + ".png")) ==
                             "old " + std::to_string(n))
                     << "o_000" << n << ".png was replaced";
             EXPECT_TRUE(fs::is_directory(dir / "o_0003.png"));
         }},
        {"a sequence whose third file cannot be moved aside puts back the first two",
         [&](const fs::path& dir) -> std::string {
             for (int n = 1; n <= 5; ++n)
                 std::ofstream(dir / ("o_000" + std::to_string(n) + ".png")) << "old " << n;
             // An immutable file cannot be renamed, even by its owner: the
             // third move fails after the first two were made.
             if (Shell("chattr +i " + Q(dir / "o_0003.png"), dir).status != 0) return "";
             return render + Q(clip) + small + " -o " + Q(dir / "o_%04d.png");
         },
         5, "o_0003.png",
         [](const fs::path& dir) {
             EXPECT_EQ(std::system(("chattr -i " + Q(dir / "o_0003.png")).c_str()), 0);
             for (int n = 1; n <= 5; ++n)
                 EXPECT_TRUE(ReadFile(dir / ("o_000" + std::to_string(n) + ".png")) ==
                             "old " + std::to_string(n))
                     << "o_000" << n << ".png was replaced";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = root_ / "cases" / c.what / "sub";
        fs::create_directories(dir);
        const std::string command = c.setup(dir);
        if (command.empty()) {
            std::printf("skipped (this file system or user cannot do it): %s\n", c.what);
            continue;
        }
        const RunResult r = Shell(command, root_);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (!c.message.empty()) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
        if (c.unwanted) {
            EXPECT_EQ(r.err.find(c.unwanted), std::string::npos) << r.err;
        }
        c.check(dir);
        EXPECT_EQ(Hidden(dir), std::vector<std::string>{}) << "left behind in " << dir;
    }
}

// A render stopped by a signal, whichever of those a terminal or a pipeline
// sends, removes its temporary output and says it was interrupted. On the
// way, the temporary names are seen to be new each time and not made from
// the process number, which anyone can guess.
TEST_F(HostileOutput, SignalsLeaveNoTemporaryFile) {
    std::set<std::string> temporaryNames;  // no two renders may use the same one
    for (const char* output : {"out.mp4", "out_%04d.png"}) {
        for (int sig : {SIGHUP, SIGPIPE, SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(output) + ", " + strsignal(sig));
            const fs::path dir =
                root_ / "signals" / (std::to_string(sig) + fs::path(output).extension().string());
            const fs::path errors = dir.string() + ".err";
            fs::create_directories(dir);
            const std::string cmd = "exec " + Hyhost() + " render --frames 150 -o " +
                                    Q(dir / output) + " 2>" + Q(errors);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            // Wait until the temporary file is there, then stop the render.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (Hidden(dir).empty() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_FALSE(Hidden(dir).empty()) << "no temporary file appeared";
            for (const std::string& name : Hidden(dir)) {
                EXPECT_TRUE(temporaryNames.insert(name).second) << name << " was used before";
                EXPECT_EQ(name.find(std::to_string(pid)), std::string::npos)
                    << name << " holds the process number";
            }
            kill(pid, sig);
            int raw = 0;
            ASSERT_EQ(waitpid(pid, &raw, 0), pid);
            const std::string err = ReadFile(errors);
            ASSERT_TRUE(WIFEXITED(raw)) << "killed by signal " << WTERMSIG(raw) << "\n" << err;
            EXPECT_EQ(WEXITSTATUS(raw), 130) << err;
            EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
            // Not a terminal: no line is left to end before the message.
            EXPECT_NE(err.substr(0, 1), "\n") << err;
            EXPECT_TRUE(fs::is_empty(dir)) << "left behind in " << dir;
        }
    }
}

// A frame of odd width or height has no whole 4:2:0 picture: it goes to an
// encoder that can keep its colour whole, and keeps its size; an encoder
// with no such format, or a container that cannot hold the codec, is
// refused in words before anything is written.
TEST_F(HostileOutput, OddSizesAreWrittenWhereTheEncoderCanTakeThem) {
    const struct {
        const char* output;
        const char* codec;
        int status;
        const char* says;
    } cases[] = {
        {"odd.mp4", "", 0, ""},
        {"odd.mkv", "ffv1", 0, ""},
        {"odd.mp4", "mpeg4", 5, "takes frames only with their colour at half resolution"},
        {"odd.mp4", "ffv1", 5, "the mp4 format cannot hold ffv1 video"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.codec);
        const fs::path dir = root_ / "odd" / (std::string(c.codec) + c.output);
        fs::create_directories(dir);
        const std::string codec = *c.codec ? std::string(" --codec ") + c.codec : "";
        const RunResult r = Shell(
            Hyhost() + " render --frames 3 --size 17x19" + codec + " -o " + Q(dir / c.output), dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.status != 0) {
            EXPECT_TRUE(fs::is_empty(dir)) << "left behind in " << dir;
            continue;
        }
        const fs::path report = dir / "info.txt";
        ASSERT_EQ(
            std::system(
                (Hyhost() + " info " + Q(dir / c.output) + " >" + Q(report) + " 2>&1").c_str()),
            0)
            << ReadFile(report);
        EXPECT_NE(ReadFile(report).find("size:    17x19"), std::string::npos) << ReadFile(report);
    }
}

}  // namespace
