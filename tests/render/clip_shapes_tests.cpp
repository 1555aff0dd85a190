// Clips of shapes a plain render from the start never meets: the last
// frames of containers sought by timestamp search (MPEG-TS, FLV), a high
// frame rate, and a FIFO in place of a file. The fixtures are made small
// with the ffmpeg tool in a folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "HyhostRun.h"

namespace fs = std::filesystem;

namespace {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

bool Ffmpeg(const std::string& args) {
    return std::system(("ffmpeg -v error -y -nostdin " + args).c_str()) == 0;
}

std::string ReadBinary(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a command prints on standard output.
std::string Output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

class ClipShapes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("zor-clip-shapes-" + std::to_string(getpid()));
        fs::create_directories(root_ / "prefs");
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    static fs::path root_;
};
fs::path ClipShapes::root_;

// 50 frames; one key frame at the start only (-g 250), so that a seek near
// the end must go back to it.
TEST_F(ClipShapes, TheLastFramesAreReachedBySeekingInEveryContainer) {
    const std::string source = "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 ";
    const struct Case {
        const char* name;
        const char* codec;
    } cases[] = {
        {"mpeg2.ts", "-c:v mpeg2video"},
        {"h264.ts", "-c:v libx264 -g 250"},
        {"flv1.flv", "-c:v flv"},
        {"h264.flv", "-c:v libx264 -g 250"},
        {"h264.mp4", "-c:v libx264 -g 250"},
        {"h264.mkv", "-c:v libx264 -g 250"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path clip = root_ / c.name;
        ASSERT_TRUE(Ffmpeg(source + c.codec + " " + Q(clip)));
        const fs::path whole = root_ / (std::string(c.name) + "-whole");
        fs::create_directories(whole);
        RunResult r = RunHyhost("render " + Q(clip) + " -o " + Q(whole / "f_%04d.png"),
                                root_ / "prefs", whole);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const int start : {48, 49}) {
            const fs::path part = root_ / (std::string(c.name) + "-" + std::to_string(start));
            fs::create_directories(part);
            r = RunHyhost("render " + Q(clip) + " --range " + std::to_string(start) + ": -o " +
                              Q(part / "f_%04d.png"),
                          root_ / "prefs", part);
            ASSERT_EQ(r.status, 0) << "--range " << start << ": " << r.err;
            char name[32];
            std::snprintf(name, sizeof name, "f_%04d.png", start + 1);
            EXPECT_EQ(ReadBinary(part / "f_0001.png"), ReadBinary(whole / name))
                << "frame " << start;
        }
    }
}

TEST_F(ClipShapes, AHighFrameRateIsTheRateFfmpegsToolsGive) {
    const fs::path clip = root_ / "r1000.mkv";
    ASSERT_TRUE(
        Ffmpeg("-f lavfi -i testsrc2=size=64x48:rate=1000:duration=2 -c:v mpeg4 " + Q(clip)));
    const std::string info = Output("XDG_CONFIG_HOME=" + Q(root_ / "prefs") + " '" + BinDir() +
                                    "/hyhost' info " + Q(clip) + " 2>&1");
    EXPECT_NE(info.find("frames:  2000\n"), std::string::npos) << info;
    EXPECT_NE(info.find("rate:    1000/1"), std::string::npos) << info;
}

// A FIFO with no writer is refused at once, not waited on.
TEST_F(ClipShapes, AFifoInPlaceOfTheClipIsRefused) {
    const fs::path fifo = root_ / "fifo.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string err = (root_ / "fifo.err").string();
    const int raw =
        std::system(("XDG_CONFIG_HOME=" + Q(root_ / "prefs") + " timeout 20 '" + BinDir() +
                     "/hyhost' info " + Q(fifo) + " >/dev/null 2>'" + err + "'")
                        .c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 3);
    EXPECT_NE(ReadFile(err).find("is not a file but a FIFO"), std::string::npos) << ReadFile(err);
}

}  // namespace
