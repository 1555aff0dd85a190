// Clips of shapes a plain render from the start never meets: the last
// frames of containers sought by timestamp search (MPEG-TS, FLV), a high
// frame rate, a FIFO in place of a file, and clips stored on their side. The fixtures are made small
// with the ffmpeg tool in a folder of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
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

// The frames of a video as FFmpeg's framemd5 lists them, without its header.
std::string FrameSums(const std::string& input, const std::string& filters = "") {
    return Output("ffmpeg -nostdin -v error -i " + input + " -frames:v 3 " + filters +
                  " -map 0:v -f framemd5 - 2>/dev/null | grep -v '^#'");
}

// An MP4 whose track matrix (tkhd, version 0) is set to the display matrix
// given as its 2x2 part in whole numbers.
bool WriteWithMatrix(const fs::path& from, const fs::path& to, int a, int b, int c, int d) {
    std::string bytes = ReadBinary(from);
    const size_t tkhd = bytes.find("tkhd");
    if (tkhd == std::string::npos || bytes[tkhd + 4] != 0) return false;
    const int32_t matrix[9] = {a * 65536, b * 65536, 0, c * 65536, d * 65536, 0, 0, 0, 1 << 30};
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 4; ++k)
            bytes[tkhd + 44 + size_t(i) * 4 + size_t(k)] =
                char(uint32_t(matrix[i]) >> (24 - 8 * k));
    std::ofstream(to, std::ios::binary) << bytes;
    return true;
}

// A clip with a display matrix is shown upright, as FFmpeg's tools show it:
// hyhost's size, the plug-in's pictures (with the default settings, a raw
// render is them) and the output's size are FFmpeg's.
TEST_F(ClipShapes, RotatedClipsRenderUprightAsFfmpegShowsThem) {
    const fs::path plain = root_ / "upright-plain.mp4";
    ASSERT_TRUE(
        Ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25:duration=0.2 -c:v libx264 " + Q(plain)));
    const struct Case {
        const char* name;
        const char* rotate;  // the rotate tag FFmpeg's muxer turns into a display matrix
        int matrix[4];       // or a matrix of its own (with rotate empty)
        const char* size;
    } cases[] = {
        {"rot-90.mp4", "-90", {}, "120x160"},
        {"rot90.mp4", "90", {}, "120x160"},
        {"rot180.mp4", "180", {}, "160x120"},
        {"hflip.mp4", "", {-1, 0, 0, 1}, "160x120"},
        {"vflip.mp4", "", {1, 0, 0, -1}, "160x120"},
        {"transposed.mp4", "", {0, 1, 1, 0}, "120x160"},
        {"antitransposed.mp4", "", {0, -1, -1, 0}, "120x160"},
    };
    const std::string stored = FrameSums(Q(plain), "-vf format=bgra,format=yuv420p");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path clip = root_ / c.name;
        if (*c.rotate)
            ASSERT_TRUE(Ffmpeg("-i " + Q(plain) + " -c copy -metadata:s:v rotate=" + c.rotate +
                               " " + Q(clip)));
        else
            ASSERT_TRUE(
                WriteWithMatrix(plain, clip, c.matrix[0], c.matrix[1], c.matrix[2], c.matrix[3]));
        const std::string info = Output("XDG_CONFIG_HOME=" + Q(root_ / "prefs") + " '" + BinDir() +
                                        "/hyhost' info " + Q(clip) + " 2>&1");
        EXPECT_NE(info.find(std::string("size:    ") + c.size + "\n"), std::string::npos) << info;
        const fs::path ours = root_ / (std::string(c.name) + ".nut");
        const RunResult r =
            RunHyhost("render " + Q(clip) + " --frames 3 --codec rawvideo -o " + Q(ours),
                      root_ / "prefs", root_);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string theirs = FrameSums(Q(clip), "-vf format=bgra,format=yuv420p");
        EXPECT_FALSE(theirs.empty());
        EXPECT_NE(theirs, stored) << "FFmpeg shows the clip as stored";
        EXPECT_EQ(FrameSums(Q(ours)), theirs);
    }
    // An encoded output is upright itself and says nothing of a turn.
    const fs::path out = root_ / "upright-out.mp4";
    const RunResult r =
        RunHyhost("render " + Q(root_ / "rot-90.mp4") + " -o " + Q(out), root_ / "prefs", root_);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string probe = Output("ffprobe -v error -show_streams -select_streams v " + Q(out));
    EXPECT_NE(probe.find("width=120\nheight=160\n"), std::string::npos) << probe;
    EXPECT_EQ(probe.find("rotation"), std::string::npos) << probe;
}

}  // namespace
