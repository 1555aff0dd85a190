// Hostile and careless inputs to hyhost, one table: clips that pull in
// other files or the network, clips whose frames are unevenly timed, whose
// timestamps start again, that are damaged or miss a frame, a plain file
// whose name looks like a URL, a value that is not a number. The fixtures
// are made small with the ffmpeg tool in a folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "HyhostRun.h"
#include "image_sequence.h"

namespace fs = std::filesystem;

namespace {

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

bool Ffmpeg(const std::string& args) {
    return std::system(("ffmpeg -v error -y -nostdin " + args).c_str()) == 0;
}

size_t FilesIn(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".png";
    return n;
}

class HostileInput : public testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("zor-hostile-input-" + std::to_string(getpid()));
        fs::create_directories(root_ / "prefs");
        fs::create_directories(root_ / "seq");
        fs::create_directories(root_ / "sub:dir");
        const std::string pattern = "testsrc2=size=160x120:rate=30";
        ok_ = Ffmpeg("-f lavfi -i " + pattern + ":duration=3 -c:v libx264 -g 30 -pix_fmt yuv420p " +
                     Q(root_ / "clean.mp4")) &&
              // Frames 60 to 119 left out, then every third: a gap and a slower part.
              Ffmpeg("-f lavfi -i " + pattern +
                     ":duration=6 -vf \"select='lt(n\\,60)+gte(n\\,120)*not(mod(n\\,3))'\" "
                     "-fps_mode vfr -c:v libx264 -pix_fmt yuv420p " +
                     Q(root_ / "vfr.mp4")) &&
              // Two recordings joined end to end: the clock starts again.
              Ffmpeg("-f lavfi -i " + pattern +
                     ":duration=1 -f lavfi -i sine=duration=1 -c:v mpeg2video " +
                     Q(root_ / "a.ts")) &&
              Ffmpeg("-f lavfi -i " + pattern +
                     ":duration=1 -f lavfi -i sine=duration=1 -vf negate -c:v mpeg2video " +
                     Q(root_ / "b.ts")) &&
              Ffmpeg("-f lavfi -i testsrc2=size=64x48:rate=25:duration=0.4 " +
                     Q(root_ / "seq/in_%04d.png")) &&
              // Open GOPs: the pictures just before a key frame also need the one before it.
              Ffmpeg("-f lavfi -i " + pattern +
                     ":duration=4 -c:v libx264 -g 30 -bf 3 -x264-params open-gop=1 "
                     "-pix_fmt yuv420p " +
                     Q(root_ / "opengop.mp4"));
        if (!ok_) return;
        fs::remove(root_ / "seq/in_0005.png");
        fs::copy_file(root_ / "clean.mp4", root_ / "secret.mp4");
        fs::copy_file(root_ / "clean.mp4", root_ / "sub:dir/x.mp4");
        std::ofstream(root_ / "joined.ts", std::ios::binary)
            << ReadBinary(root_ / "a.ts") << ReadBinary(root_ / "b.ts");
        std::ofstream(root_ / "holiday.mp4")
            << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\nsecret.mp4\n#EXT-X-ENDLIST\n";
        std::ofstream(root_ / "party.mp4") << "ffconcat version 1.0\nfile secret.mp4\n";
        // The middle third of the clip's bytes zeroed.
        std::string bytes = ReadBinary(root_ / "clean.mp4");
        std::fill(bytes.begin() + long(bytes.size() / 3),
                  bytes.begin() + long(bytes.size() * 2 / 3), '\0');
        std::ofstream(root_ / "zeroed.mp4", std::ios::binary) << bytes;
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    static std::string ReadBinary(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static fs::path root_;
    static bool ok_;
};
fs::path HostileInput::root_;
bool HostileInput::ok_ = false;

}  // namespace

TEST_F(HostileInput, EachIsRefusedOrRenderedAsItsUserExpects) {
    ASSERT_TRUE(ok_) << "the ffmpeg tool could not make the fixtures";
    struct Case {
        const char* what;
        std::string args;  // OUT is a PNG sequence in a folder of the case's own
        int status;
        const char* said;                            // in the messages
        const char* notSaid;                         // nowhere in them (nil: no such check)
        long frames;                                 // PNG files written (-1: not counted)
        std::function<void(const fs::path&)> check;  // on the output folder
    };
    const auto frame = [](const fs::path& dir, int n) {
        char name[32];
        std::snprintf(name, sizeof name, "out_%04d.png", n);
        return ReadBinary(dir / name);
    };
    const std::vector<Case> cases = {
        {"a playlist disguised as a clip",
         Q(root_ / "holiday.mp4"),
         3,
         "'file' protocol",
         nullptr,
         0,
         {}},
        {"a list of files disguised as a clip",
         Q(root_ / "party.mp4"),
         3,
         "'file' protocol",
         nullptr,
         0,
         {}},
        {"a playlist the user allowed",
         Q(root_ / "party.mp4") + " --allow-protocols file",
         0,
         "wrote 90 frames",
         nullptr,
         90,
         {}},
        {"a URL", "http://127.0.0.1:9/clip.mp4", 3, "'http' protocol", nullptr, 0, {}},
        {"an unknown protocol allowed",
         Q(root_ / "clean.mp4") + " --allow-protocols nosuch",
         2,
         "nosuch",
         nullptr,
         0,
         {}},
        // 5.93 s at 30 fps: 178 frames, the gap held on the picture before it.
        {"unevenly timed frames", Q(root_ / "vfr.mp4"), 0, "not evenly timed", nullptr, 178,
         [&](const fs::path& dir) {
             EXPECT_EQ(frame(dir, 60), frame(dir, 120)) << "the gap shows the picture before it";
             EXPECT_NE(frame(dir, 120), frame(dir, 121))
                 << "the picture after the gap comes on time";
         }},
        {"a clock that starts again", Q(root_ / "joined.ts"), 0, "starts again", "truncated", 60,
         [&](const fs::path& dir) {
             EXPECT_NE(frame(dir, 30), frame(dir, 31)) << "the second part follows";
         }},
        {"a damaged clip", Q(root_ / "zeroed.mp4"), 3, "decode with errors", nullptr, 0, {}},
        {"a damaged clip allowed",
         Q(root_ / "zeroed.mp4") + " --allow-damaged",
         0,
         "decode with errors",
         nullptr,
         90,
         {}},
        {"a sequence missing a frame",
         Q(root_ / "seq/in_%04d.png"),
         3,
         "in_0005.png",
         nullptr,
         0,
         {}},
        {"a sequence missing a frame allowed", Q(root_ / "seq/in_%04d.png") + " --allow-damaged", 0,
         "in_0005.png", nullptr, 10,
         [&](const fs::path& dir) { EXPECT_EQ(frame(dir, 4), frame(dir, 5)); }},
        {"a plain file whose name has a colon",
         "sub:dir/x.mp4",
         0,
         "wrote 90 frames",
         "rotocol",
         90,
         {}},
        {"sliders that are no numbers",
         Q(root_ / "clean.mp4") + " --sliders nan,nan,nan",
         2,
         "numbers from 0 to 1",
         nullptr,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = root_ / "out" / c.what;
        fs::create_directories(dir);
        const RunResult r = RunHyhost("render " + c.args + " -o " + Q(dir / "out_%04d.png"),
                                      root_ / "prefs", dir, root_);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        if (c.notSaid) {
            EXPECT_EQ(r.err.find(c.notSaid), std::string::npos) << r.err;
        }
        if (c.frames >= 0) {
            EXPECT_EQ(long(FilesIn(dir)), c.frames);
        }
        if (c.check && r.status == 0) c.check(dir);
    }
}

// A render that starts inside the clip seeks there; each of its frames must
// be the frame the whole render makes, also just before a key frame.
TEST_F(HostileInput, ARenderFromAnyFrameMakesTheFramesOfTheWholeRender) {
    ASSERT_TRUE(ok_) << "the ffmpeg tool could not make the fixtures";
    const fs::path whole = root_ / "seek" / "whole";
    fs::create_directories(whole);
    const RunResult all =
        RunHyhost("render " + Q(root_ / "opengop.mp4") + " -o " + Q(whole / "f_%04d.png"),
                  root_ / "prefs", whole, root_);
    ASSERT_EQ(all.status, 0) << all.err;
    for (int start : {58, 59, 60, 88, 89}) {
        SCOPED_TRACE("--start " + std::to_string(start));
        const fs::path part = root_ / "seek" / std::to_string(start);
        fs::create_directories(part);
        const RunResult r =
            RunHyhost("render " + Q(root_ / "opengop.mp4") + " --start " + std::to_string(start) +
                          " --frames 2 -o " + Q(part / "f_%04d.png"),
                      root_ / "prefs", part, root_);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("not evenly timed"), std::string::npos) << r.err;
        for (int k = 1; k <= 2; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "f_%04d.png", start + k);
            EXPECT_EQ(ReadBinary(part / ("f_000" + std::to_string(k) + ".png")),
                      ReadBinary(whole / name))
                << "frame " << start + k - 1 << " of the clip";
        }
    }
}

TEST(ImageSequencePattern, FindsItsOwnFilesAndKnowsTheGaps) {
    const fs::path dir = fs::temp_directory_path() / ("zor-sequence-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name :
         {"a_0001.png", "a_0002.png", "a_0004.png", "a_7.png", "a_00003.png", "a_0009.jpg",
          "100%_1.png", "100%_3.png", "b_1.png", "b_2.png", "b_10.png", "b_03.png"})
        std::ofstream(dir / name) << "x";
    fs::create_directories(dir / "a_0006.png");  // a folder is no frame
    struct Case {
        const char* pattern;
        int64_t frames;            // from the lowest number to the highest; 0: refused
        std::vector<int64_t> has;  // the frames that are there
    };
    const std::vector<Case> cases = {
        {"a_%04d.png", 4, {0, 1, 3}},  // 7 and 00003 are not written as %04d writes them
        {"100%%_%d.png", 3, {0, 2}},   // %% is a percent sign
        {"b_%d.png", 10, {0, 1, 9}},   // 03 is not how %d writes 3
        {"none_%04d.png", 0, {}},     {"a_%04d_%04d.png", 0, {}},  // two numbers
        {"a_%4d.png", 0, {}},  // padded with spaces: not a pattern here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        ImageSequence sequence;
        std::string error;
        const bool ok = sequence.Scan((dir / c.pattern).string(), error);
        ASSERT_EQ(ok, c.frames > 0) << error;
        if (!ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(sequence.FrameCount(), c.frames);
        std::vector<int64_t> has;
        for (int64_t f = 0; f < sequence.FrameCount(); ++f)
            if (sequence.Has(f)) has.push_back(f);
        EXPECT_EQ(has, c.has);
    }
    fs::remove_all(dir);
}
