// Renders split by --range: segments made apart and joined with FFmpeg's
// concat demuxer are the whole render, picture and sound, fades included;
// a range the render does not have is refused before anything is written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "HyhostRun.h"

namespace fs = std::filesystem;

namespace {

class RenderRange : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zor-range-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prefs");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Lossless picture and sound, fades over the joins' neighbourhood.
    RunResult Render(const std::string& range, const fs::path& out, const std::string& clip = "") {
        return RunHyhost(
            "render " + clip +
                " --size 160x112 --fade-in 40 --fade-out 45 --sliders 0.8,0.3,0.7 --codec ffv1 "
                "--audio-codec pcm_s16le -o '" +
                out.string() + "'" + (range.empty() ? "" : " --range " + range),
            dir_ / "prefs", dir_);
    }
    // What ffmpeg decodes from input_args: one checksum per video frame, or
    // the sound's raw samples' checksum.
    std::string Decoded(const std::string& inputArgs, const char* what) {
        const fs::path out = dir_ / "decoded.txt";
        const std::string cmd =
            "ffmpeg -v error " + inputArgs +
            (std::string(what) == "video" ? " -map 0:v -f framemd5 -" : " -map 0:a -f md5 -") +
            " | grep -v '^#' | sed 's/.*,//' > '" + out.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ReadFile(out);
    }

    fs::path dir_;
};

TEST_F(RenderRange, ThreeSegmentsJoinedAreTheWholeRender) {
    RunResult r = Render("", dir_ / "whole.mkv");
    ASSERT_EQ(r.status, 0) << r.err;
    // Uneven segments, the joins inside the fade-in and the fade-out.
    const char* ranges[] = {"0:16", "17:120", "121:"};
    std::ofstream list(dir_ / "list.txt");
    for (int n = 0; n < 3; ++n) {
        const fs::path segment = dir_ / ("part" + std::to_string(n) + ".mkv");
        r = Render(ranges[n], segment);
        ASSERT_EQ(r.status, 0) << r.err;
        list << "file '" << segment.string() << "'\n";
    }
    list.close();
    EXPECT_NE(r.err.find("frames 121 to 149 of the clip"), std::string::npos) << r.err;

    const std::string whole = "-i '" + (dir_ / "whole.mkv").string() + "'";
    const std::string joined = "-f concat -safe 0 -i '" + (dir_ / "list.txt").string() + "'";
    const std::string wholeVideo = Decoded(whole, "video");
    EXPECT_EQ(std::count(wholeVideo.begin(), wholeVideo.end(), '\n'), 150);
    EXPECT_EQ(Decoded(joined, "video"), wholeVideo);
    EXPECT_EQ(Decoded(joined, "audio"), Decoded(whole, "audio"));
}

// A clip read from a file: a segment that starts on a key frame other
// than the first reads from there, and its sound, resampled from 44.1 kHz,
// still joins the whole render's sample for sample.
TEST_F(RenderRange, SegmentsOfAClipThatSeekJoinSampleForSample) {
    const fs::path clip = dir_ / "clip.mov";
    const std::string make =
        "ffmpeg -v error -f lavfi -i testsrc2=size=160x112:rate=30:duration=4 -f lavfi -i "
        "sine=f=440:sample_rate=44100:d=4 -c:v mpeg4 -g 30 -bf 0 -c:a pcm_s16le '" +
        clip.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    const std::string input = "'" + clip.string() + "'";
    RunResult r = Render("", dir_ / "whole.mkv", input);
    ASSERT_EQ(r.status, 0) << r.err;
    // In the middle of a group of pictures, and on a key frame.
    const char* ranges[] = {"0:40", "41:89", "90:"};
    std::ofstream list(dir_ / "list.txt");
    for (int n = 0; n < 3; ++n) {
        const fs::path segment = dir_ / ("part" + std::to_string(n) + ".mkv");
        r = Render(ranges[n], segment, input);
        ASSERT_EQ(r.status, 0) << r.err;
        list << "file '" << segment.string() << "'\n";
    }
    list.close();
    const std::string whole = "-i '" + (dir_ / "whole.mkv").string() + "'";
    const std::string joined = "-f concat -safe 0 -i '" + (dir_ / "list.txt").string() + "'";
    EXPECT_EQ(Decoded(joined, "video"), Decoded(whole, "video"));
    EXPECT_EQ(Decoded(joined, "audio"), Decoded(whole, "audio"));
}

// The count that splitting a clip starts from is the one --range checks.
TEST_F(RenderRange, InfoCountsAClipsFramesAsARangeCountsThem) {
    const fs::path clip = dir_ / "clip.mp4";
    ASSERT_EQ(RunHyhost("render --frames 40 --size 96x64 -o '" + clip.string() + "'",
                        dir_ / "prefs", dir_)
                  .status,
              0);
    const fs::path out = dir_ / "info.txt";
    ASSERT_EQ(std::system(("'" + BinDir() + "/hyhost' info '" + clip.string() + "' > '" +
                           out.string() + "'")
                              .c_str()),
              0);
    EXPECT_NE(ReadFile(out).find("\nframes:  40\n"), std::string::npos) << ReadFile(out);
    const std::string render =
        "render '" + clip.string() + "' -o '" + (dir_ / "part.mkv").string() + "' --range ";
    EXPECT_EQ(RunHyhost(render + "39:", dir_ / "prefs", dir_).status, 0);
    EXPECT_EQ(RunHyhost(render + "40:", dir_ / "prefs", dir_).status, 3);
}

TEST_F(RenderRange, ARangeTheRenderLacksIsRefusedAndWritesNothing) {
    const struct {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"--range 140:150", 3, "not within the render's frames 0 to 149"},
        {"--start 20 --frames 10 --range 10:25", 3, "not within the render's frames 20 to 29"},
        {"--range 9:3", 2, "--range wants"},
        {"--range 4-9", 2, "--range wants"},
        {"--range :9", 2, "--range wants"},
        {"--range -1:4", 2, "--range wants"},
        {"--start 149 --frames 2", 3, "(1 frame left)"},
        {"--start 148 --frames 3", 3, "(2 frames left)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const fs::path out = dir_ / "out.mkv";
        const RunResult r = RunHyhost(std::string("render -o '") + out.string() + "' " + c.args,
                                      dir_ / "prefs", dir_);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
