// Writers as a careless or hostile user meets them: outputs that are FIFOs
// or devices, a file size limit, a full disk, and a settings lock another
// process keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "ResourceTestSupport.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Testing.h"

namespace fs = std::filesystem;

namespace {

const char kSource[] = "resource 'STR#' 1 \"x\"\n    \"a\"\nend\n";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The commands are run with the test's folder as the Preferences folder.
std::string RunIn(const TempFolder& dir, const std::string& command, int* status) {
    return RunCommand("cd " + Quoted(dir.path) + " && XDG_CONFIG_HOME=" + Quoted(dir.path) +
                          " timeout 30 " + command,
                      status);
}

// clip.mkv: five small frames.
bool MakeClip(const TempFolder& dir) {
    int status = 0;
    RunIn(dir,
          "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 5 clip.mkv",
          &status);
    return status == 0;
}

bool NoTemporaryFiles(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) return false;
    return true;
}

// A process that holds the lock on path + ".lock" until it is killed.
struct LockHolder {
    explicit LockHolder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
            ::flock(fd, LOCK_EX);
            (void)!::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        char c;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t pid = -1;
};

}  // namespace

// A FIFO or a device in the output's place is refused in words and left as
// it was; a rename would have turned it into a regular file.
TEST(NonRegularOutputs, AreRefusedAndLeftAsTheyWere) {
    TempFolder dir;
    WriteBytes(dir / "s.r", std::vector<uint8_t>(kSource, kSource + sizeof kSource - 1));
    int status = 0;
    ASSERT_TRUE(MakeClip(dir));
    fs::create_directory(dir / "seq");

    struct Kind {
        const char* what;
        mode_t mode;
    };
    std::vector<Kind> kinds = {{"a FIFO", S_IFIFO}};
    if (::geteuid() == 0)
        kinds.push_back({"a character device", S_IFCHR});
    else
        std::printf("not root: a device in the output's place is not tried\n");

    struct Case {
        const char* output;  // made as the kind under test
        const char* command;
        int exit;
    };
    const Case cases[] = {
        {"out.rsrc", "rescompile s.r out.rsrc", 5},
        {"pipe.mkv", "hyhost render clip.mkv -o pipe.mkv", 5},
        {"th.png", "hyhost thumbnail -o th.png", 5},
        {"seq/s_0002.png", "hyhost render clip.mkv -o seq/s_%04d.png", 5},
        {"prefs", "zorprefs set --file prefs --slider 1=5", 1},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            const std::string node = dir / c.output;
            // A private /dev/null: the same device numbers, in our folder.
            ASSERT_EQ(
                ::mknod(node.c_str(), kind.mode | 0666, kind.mode == S_IFCHR ? makedev(1, 3) : 0),
                0)
                << std::strerror(errno);
            const std::string out = RunIn(dir, BinPath(c.command), &status);
            const std::string what = std::string(c.command) + " onto " + kind.what;
            EXPECT_EQ(status, c.exit) << what << "\n" << out;
            EXPECT_NE(out.find("not a regular file"), std::string::npos) << what << "\n" << out;
            struct stat st {};
            ASSERT_EQ(::lstat(node.c_str(), &st), 0) << what;
            EXPECT_EQ(st.st_mode & S_IFMT, kind.mode) << what;
            if (kind.mode == S_IFCHR) {
                EXPECT_EQ(st.st_rdev, makedev(1, 3)) << what;
            }
            EXPECT_TRUE(NoTemporaryFiles(dir.path)) << what;
            fs::remove(node);
        }
    }
}

// Under a file size limit the write fails with EFBIG: the tools say so and
// leave no temporary file, where SIGXFSZ used to end them (status 153).
TEST(WriteFailures, AFileSizeLimitFailsInWordsAndLeavesNothing) {
    TempFolder dir;
    WriteBytes(dir / "s.r", std::vector<uint8_t>(kSource, kSource + sizeof kSource - 1));
    int status = 0;
    RunIn(dir, BinPath("zorprefs") + " set --slider 1=5", &status);
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> saved = ReadBytes(dir / "kelzo-Prefs");
    for (const std::string& command :
         {BinPath("rescompile") + " s.r out.rsrc", BinPath("zorprefs") + " set --slider 1=9"}) {
        const std::string out =
            RunIn(dir, "sh -c " + Quoted("ulimit -f 0; exec " + command), &status);
        EXPECT_EQ(status, 1) << command << "\n" << out;
        EXPECT_NE(out.find("File too large"), std::string::npos) << command << "\n" << out;
        EXPECT_TRUE(NoTemporaryFiles(dir.path)) << command;
    }
    EXPECT_FALSE(fs::exists(dir / "out.rsrc"));
    EXPECT_EQ(ReadBytes(dir / "kelzo-Prefs"), saved);
}

// The reason of a failed save is the system's, not a guess at a read-only
// file: a write that fails for want of space says so.
TEST(WriteFailures, AFullDiskIsReportedAsOne) {
    TempFolder dir;
    std::string why;
    platform::testing::FileCalls calls;
    calls.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    WriteBytes(dir / "target", {1, 2, 3});
    platform::testing::SetFileCalls(calls);
    const bool written = platform::WriteFileAtomically(dir / "target", {4, 5}, &why);
    platform::testing::SetFileCalls({});
    EXPECT_FALSE(written);
    EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
    EXPECT_EQ(ReadBytes(dir / "target"), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(NoTemporaryFiles(dir.path));

    // zorprefs on a real full file system, where one can be mounted.
    int status = 0;
    RunIn(dir, BinPath("zorprefs") + " set --slider 1=5", &status);
    ASSERT_EQ(status, 0);
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs " + Quoted(dir / "small") + " || exit 77; cp " +
        Quoted(dir / "kelzo-Prefs") + " " + Quoted(dir / "small") +
        "/ && (dd if=/dev/zero of=" + Quoted(dir / "small/filler") +
        " bs=4k 2>/dev/null; true) && XDG_CONFIG_HOME=" + Quoted(dir / "small") + " " +
        BinPath("zorprefs") + " set --slider 1=9; echo status $?; cmp " +
        Quoted(dir / "kelzo-Prefs") + " " + Quoted(dir / "small/kelzo-Prefs") + " && echo same";
    fs::create_directory(dir / "small");
    const std::string out = RunCommand("unshare -m sh -c " + Quoted(script), &status);
    if (status == 77 || out.find("status") == std::string::npos) {
        std::printf("no tmpfs could be mounted here: the full disk is only simulated\n");
        return;
    }
    EXPECT_NE(out.find("No space left on device"), std::string::npos) << out;
    EXPECT_EQ(out.find("read-only"), std::string::npos) << out;
    EXPECT_NE(out.find("status 1"), std::string::npos) << out;
    EXPECT_NE(out.find("same"), std::string::npos) << out;
}

// With the lock held by another process every command ends within a few
// seconds and names the lock and its holder; nothing waits without end.
TEST(HeldLock, EveryCommandEndsSoonAndNamesTheLock) {
    TempFolder dir;
    int status = 0;
    ASSERT_TRUE(MakeClip(dir));
    RunIn(dir, BinPath("zorprefs") + " set --slider 1=5", &status);
    ASSERT_EQ(status, 0);
    const std::vector<uint8_t> saved = ReadBytes(dir / "kelzo-Prefs");
    const LockHolder holder(dir / "kelzo-Prefs");
    ASSERT_GT(holder.pid, 0);

    struct Case {
        std::string command;
        int exit;
    };
    const std::vector<Case> cases = {
        {BinPath("zorprefs") + " set --slider 1=9", 1},
        {BinPath("zorprefs") + " show", 0},
        {BinPath("hyhost") + " info", 0},
        {BinPath("hyhost") + " render clip.mkv -o out.mkv", 0},
    };
    std::vector<std::future<std::pair<std::string, int>>> runs;
    const auto start = std::chrono::steady_clock::now();
    for (const Case& c : cases)
        runs.push_back(std::async(std::launch::async, [&dir, &c] {
            int s = 0;
            std::string out = RunIn(dir, c.command, &s);
            return std::make_pair(out, s);
        }));
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto [out, s] = runs[i].get();
        EXPECT_EQ(s, cases[i].exit) << cases[i].command << "\n" << out;
        EXPECT_NE(out.find(dir / "kelzo-Prefs.lock"), std::string::npos) << cases[i].command << "\n"
                                                                         << out;
        EXPECT_NE(out.find("held by process " + std::to_string(holder.pid)), std::string::npos)
            << cases[i].command << "\n"
            << out;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(ReadBytes(dir / "kelzo-Prefs"), saved);
}

// A signal ends the wait for a held lock, so a host that loaded the filter
// (FFmpeg) acts on its TERM at once; the lock is given up, not taken.
TEST(HeldLock, ASignalEndsTheWait) {
    TempFolder dir;
    const LockHolder holder(dir / "file");
    ASSERT_GT(holder.pid, 0);
    EXPECT_EXIT(
        {
            struct sigaction action {};
            action.sa_handler = [](int) {};
            ::sigaction(SIGALRM, &action, nullptr);  // without SA_RESTART, as FFmpeg's
            ::alarm(1);
            const auto start = std::chrono::steady_clock::now();
            const platform::FileLock lock(dir / "file");
            const bool soon = std::chrono::steady_clock::now() - start < std::chrono::seconds(3);
            std::exit(!lock.Held() && lock.GaveUp().find("a signal") == 0 && soon ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "a signal ended the wait for .*file.lock");

    // The filter under FFmpeg stops on one TERM.
#ifdef ZOR_SANITIZED_MODULE
    std::printf("a sanitizer build's filter does not load into ffmpeg: not tried\n");
    return;
#endif
    int status = 0;
    ASSERT_TRUE(MakeClip(dir));
    RunIn(dir, BinPath("zorprefs") + " set --slider 1=5", &status);
    ASSERT_EQ(status, 0);
    const LockHolder prefsHolder(dir / "kelzo-Prefs");
    const std::string frei0r = BinPath("../lib/frei0r-1");
    // TERM goes once FFmpeg is seen waiting (its note after a second); the
    // script then says how many milliseconds FFmpeg took to end.
    const std::string script =
        "FREI0R_PATH=" + frei0r +
        " ffmpeg -nostdin -v error -i clip.mkv -vf frei0r=zorvane -f null - 2>err & "
        "for i in $(seq 100); do grep -q waiting err && break; sleep 0.1; done; "
        "t=$(date +%s%N); kill -TERM $!; wait $!; "
        "echo ended after $(( ($(date +%s%N) - t) / 1000000 )) ms; cat err";
    const std::string out = RunIn(dir, "sh -c " + Quoted(script), &status);
    const size_t at = out.find("ended after ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_LT(std::stol(out.substr(at + 12)), 2000) << out;
    EXPECT_NE(out.find("a signal ended the wait for " + dir / "kelzo-Prefs.lock"),
              std::string::npos)
        << out;
}
