// A raw video whose pictures go to the muxer without the rawvideo encoder:
// the file must be byte for byte the one the encoder makes, in containers
// that seek back to finish their headers as in those that do not, and a
// failed write must still fail the render.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_lay_ahead.h"
#include "frame_source.h"
#include "video_output.h"
#include "video_testing.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Renders the default clip's first frames, with its sound, to path as raw
// video. False with a message.
bool RenderRaw(const fs::path& path, int width, int height, int frames, std::string& error,
               bool sayFrames = false) {
    std::unique_ptr<FrameSource> clip = MakeDefaultClip();
    OutputSettings settings;
    if (sayFrames) settings.frames = frames;
    settings.path = path.string();
    settings.width = width;
    settings.height = height;
    settings.frameRate = clip->Info().frameRate;
    settings.codec = "rawvideo";
    std::unique_ptr<VideoOutput> out = OpenVideoOutput(settings, error);
    if (!out) return false;
    const Rect bounds{0, 0, int16_t(height), int16_t(width)};
    GWorldPtr image = nullptr;
    if (NewGWorld(&image, 32, &bounds, nullptr, nullptr, 0) != 0) {
        error = "no image";
        return false;
    }
    std::vector<float> audio;
    bool ok = true;
    for (int n = 0; ok && n < frames; ++n)
        ok = clip->ReadFrame(n, image, audio, error) && out->WriteFrame(image, audio, error);
    DisposeGWorld(image);
    return ok && out->Finish(error);
}

class RawVideoOutput : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zor-raw-output-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        SetRawPicturesStraightToMuxer(true);
        LayAheadWholeForTests(false);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(RawVideoOutput, FileIsTheEncodersByteForByte) {
    ASSERT_TRUE(RawPicturesGoStraightToMuxer(128, 64));
    // MOV and AVI seek back to finish their headers; Matroska is left out,
    // as it writes new random identifiers into every file.
    for (const char* name : {"out.nut", "out.mov", "out.avi"}) {
        SCOPED_TRACE(name);
        std::string error;
        SetRawPicturesStraightToMuxer(false);
        ASSERT_TRUE(RenderRaw(dir_ / ("encoded-" + std::string(name)), 128, 64, 7, error)) << error;
        SetRawPicturesStraightToMuxer(true);
        ASSERT_TRUE(RenderRaw(dir_ / name, 128, 64, 7, error)) << error;
        const std::string encoded = ReadAll(dir_ / ("encoded-" + std::string(name)));
        EXPECT_GT(encoded.size(), 7u * 128 * 64 * 3 / 2);
        EXPECT_TRUE(ReadAll(dir_ / name) == encoded) << "the files differ";
    }
}

// Told how many frames will come, the output gets its file's space ahead:
// the same file, and no space held past its end.
TEST_F(RawVideoOutput, FileLaidOutAheadIsTheSameAndHoldsNothingPastItsEnd) {
    std::string error;
    ASSERT_TRUE(RenderRaw(dir_ / "plain.nut", 128, 64, 7, error)) << error;
    LayAheadWholeForTests(true);
    ASSERT_TRUE(RenderRaw(dir_ / "ahead.nut", 128, 64, 7, error, true)) << error;
    const std::string plain = ReadAll(dir_ / "plain.nut");
    EXPECT_TRUE(ReadAll(dir_ / "ahead.nut") == plain) << "the files differ";
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "ahead.nut").c_str(), &st), 0);
    const int64_t pages = (int64_t(plain.size()) + 4095) / 4096 * 4096;
    EXPECT_LE(int64_t(st.st_blocks) * 512, pages + (64 << 10)) << "space held past the end";
}

// Under a file size limit (in a child of its own), the render fails midway
// in words and leaves nothing behind.
TEST_F(RawVideoOutput, FailedWriteMidwayFailsTheRender) {
    ASSERT_TRUE(RawPicturesGoStraightToMuxer(128, 64));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto renderPastTheLimit = [this] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { 64 * 1024, 64 * 1024 };  // some five frames of 12 KiB
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        const bool ok = RenderRaw(dir_ / "out.nut", 128, 64, 20, error);
        const bool clean = fs::is_empty(dir_);
        std::fprintf(stderr, "%s%s\n", error.c_str(), clean ? "" : "; something was left behind");
        std::error_code ec;
        fs::remove_all(dir_, ec);
        _exit(!ok && clean ? 0 : 1);
    };
    EXPECT_EXIT(renderPastTheLimit(), testing::ExitedWithCode(0), "File too large");
}

}  // namespace
