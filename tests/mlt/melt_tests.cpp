// The MLT filter in melt: a lossless RGB clip rendered through it gives
// hyhost's render of the bundle with the same settings, bit for bit, with
// any thread count; a keyframed rectangle moves frame by frame; the fades
// fall on the filter's own ends; the editors' saved projects render as
// expected. melt finds the module through MLT_REPOSITORY and MLT_DATA,
// which name the build tree's MLT folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostPrograms.h"

namespace fs = std::filesystem;

namespace {

using hostprograms::BinDir;
using hostprograms::HaveProgram;
using hostprograms::Slurp;

// A shell command in the work folder with the build's MLT folders and prefs as the
// Preferences folder; its messages go into *messages.
int RunWith(const std::string& command, const fs::path& prefs, const fs::path& work,
            std::string* messages = nullptr) {
    return hostprograms::RunIn(
        work, "MLT_REPOSITORY='" ZOR_MLT_MODULEDIR "' MLT_DATA='" ZOR_MLT_DATADIR "'", command,
        prefs, messages);
}

// The video frames of a file or image sequence as rgba, one checksum each.
std::vector<std::string> FrameSums(const std::string& input, const fs::path& work) {
    return hostprograms::FrameSums(input, work, "rgba");
}

constexpr int kFrames = 90;  // three seconds at 30 frames a second

// melt's profile: the clip's size and rate, square pixels.
const char* kMeltProfile =
    "description=test\nframe_rate_num=30\nframe_rate_den=1\nwidth=320\nheight=240\nprogressive=1\n"
    "sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=4\ndisplay_aspect_den="
    "3\ncolorspace=601\n";

// Why melt cannot run the module here, or nothing when it can.
std::string WhyMeltCannotRun() {
#ifdef ZOR_SANITIZED_MODULE
    return "a sanitizer build's module loads only into programs built with the sanitizers; the "
           "default build runs these";
#endif
    if (!HaveProgram("ffmpeg")) return "ffmpeg is not installed (Debian package ffmpeg)";
    if (!HaveProgram("melt")) return "melt is not installed (Debian package melt)";
    return "";
}

class MeltFilter : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef ZOR_SANITIZED_MODULE
        return;
#endif
        if (!HaveProgram("ffmpeg") || !HaveProgram("melt")) return;
        work_ = fs::temp_directory_path() / ("zor-mlt-" + std::to_string(::getpid()));
        fs::create_directories(work_);
        std::ofstream(work_ / "profile") << kMeltProfile;
        ok_ = RunWith(
                  "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=30 "
                  "-frames:v 90 -c:v png clip.mov",
                  work_, work_) == 0;
        saved_ = MakePrefs("saved",
                           "--slider 1=80 --slider 2=30 --slider 3=70 --rect 0.25,0.75,0.25,0.75");
        empty_ = MakePrefs("empty", "");
        plain_ = Bundle("plain", "");
        faded_ = Bundle("faded", "--fade-in 30 --fade-out 30");
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!work_.empty()) fs::remove_all(work_, ignored);
    }
    void SetUp() override {
        if (const std::string why = WhyMeltCannotRun(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(ok_) << "could not make the test clip";
        ASSERT_EQ(plain_.size(), size_t(kFrames));
        ASSERT_EQ(faded_.size(), size_t(kFrames));
    }

    static fs::path MakePrefs(const std::string& name, const std::string& settings) {
        const fs::path dir = work_ / name;
        fs::create_directories(dir);
        if (!settings.empty()) RunWith("'" + BinDir() + "/zorprefs' set " + settings, dir, work_);
        return dir;
    }
    // hyhost's render of the clip through the bundle with the saved look.
    static std::vector<std::string> Bundle(const std::string& name, const std::string& options) {
        fs::create_directories(work_ / name);
        std::string messages;
        if (RunWith(
                "'" + BinDir() + "/hyhost' render clip.mov -o " + name + "/f_%04d.png " + options,
                saved_, work_, &messages) != 0) {
            ADD_FAILURE() << "hyhost render " << options << ": " << messages;
            return {};
        }
        return FrameSums(name + "/f_%04d.png", work_);
    }
    // melt's render of the clip with the filter and these properties, into
    // a lossless RGB file.
    static std::vector<std::string> Melt(const std::string& name, const std::string& filter,
                                         const fs::path& prefs,
                                         const std::string& producer = "clip.mov") {
        std::string messages;
        const std::string command = "melt -quiet -profile profile " + producer + " " + filter +
                                    " -consumer avformat:" + name +
                                    ".mkv vcodec=ffv1 pix_fmt=bgra an=1";
        EXPECT_EQ(RunWith(command, prefs, work_, &messages), 0) << command << "\n" << messages;
        return FrameSums(name + ".mkv", work_);
    }

    static inline fs::path work_, saved_, empty_;
    static inline bool ok_ = false;
    static inline std::vector<std::string> plain_, faded_;
};

const std::string kLook = "-filter zorvane 'rect=25% 25% 50% 50%' cyan=0.8 magenta=0.3 yellow=0.7";

TEST_F(MeltFilter, GivesHyhostsPixelsWithAnyThreadCount) {
    EXPECT_EQ(Melt("plain", kLook, empty_), plain_);
    // MLT's threads property slices frames for some filters; this one
    // takes the whole frame whatever it says.
    EXPECT_EQ(Melt("threads4", kLook + " threads=4", empty_), plain_);
    EXPECT_EQ(Melt("threads0", kLook + " threads=0", empty_), plain_);
    // The rectangle in pixels, as the editors save it.
    EXPECT_EQ(Melt("pixels", "-filter zorvane 'rect=80 60 160 120' cyan=0.8 magenta=0.3 yellow=0.7",
                   empty_),
              plain_);
}

TEST_F(MeltFilter, WithoutPropertiesItTakesTheSavedSettingsAndLeavesThem) {
    const std::string before = Slurp(saved_ / "kelzo-Prefs");
    EXPECT_EQ(Melt("saved", "-filter zorvane", saved_), plain_);
    EXPECT_EQ(Slurp(saved_ / "kelzo-Prefs"), before);
    // Without a saved file the defaults change nothing.
    EXPECT_EQ(Melt("none", "-filter zorvane", empty_), FrameSums("clip.mov", work_));
    EXPECT_FALSE(fs::exists(empty_ / "kelzo-Prefs"));
}

// Settings that change nothing are said once a filter, and only then.
TEST_F(MeltFilter, SaysOnceWhenTheSettingsLeaveEveryFrameAsItIs) {
    const std::string notice = "zorvane (MLT): the settings in effect leave every frame as it is";
    auto messages = [&](const std::string& filter, const fs::path& prefs) {
        std::string said;
        EXPECT_EQ(RunWith("melt -quiet -profile profile clip.mov out=9 " + filter +
                              " -consumer avformat:notice.mkv vcodec=ffv1 an=1",
                          prefs, work_, &said),
                  0);
        return said;
    };
    const std::string unset = messages("-filter zorvane", empty_);
    EXPECT_NE(unset.find(notice), std::string::npos) << unset;
    EXPECT_EQ(unset.find(notice), unset.rfind(notice)) << "said more than once:\n" << unset;
    EXPECT_EQ(messages("-filter zorvane", saved_).find(notice), std::string::npos);
    EXPECT_EQ(messages("-filter zorvane cyan=0.8", empty_).find(notice), std::string::npos);
}

TEST_F(MeltFilter, FadesOfOneSecondFallOnTheFiltersOwnEnds) {
    // Both time forms MLT takes: a clock time and frames.
    EXPECT_EQ(Melt("faded", kLook + " fade_in=00:00:01.000 fade_out=30", empty_), faded_);

    // The filter on frames 20 to 79 of the clip: its own first and last
    // second fade, the frames outside it are the clip's own.
    const std::vector<std::string> part =
        Melt("part", kLook + " in=20 out=79 fade_in=00:00:01.000 fade_out=00:00:01.000", empty_);
    const std::vector<std::string> sixty =
        Bundle("sixty", "--start 20 --frames 60 --fade-in 30 --fade-out 30");
    const std::vector<std::string> clip = FrameSums("clip.mov", work_);
    ASSERT_EQ(part.size(), size_t(kFrames));
    ASSERT_EQ(sixty.size(), 60u);
    for (int f = 0; f < kFrames; ++f)
        EXPECT_EQ(part[f], f < 20 || f > 79 ? clip[f] : sixty[f - 20]) << "frame " << f;
}

TEST_F(MeltFilter, AKeyframedRectangleMovesFrameByFrame) {
    const std::string colours = " cyan=0.8 magenta=0.3 yellow=0.7";
    const std::vector<std::string> keyed =
        Melt("keyed", "-filter zorvane 'rect=0=0 0 80 60;89=178 178 80 60'" + colours, empty_);
    ASSERT_EQ(keyed.size(), size_t(kFrames));
    // Each frame has the rectangle at its own place: two pixels on a frame.
    for (int f : {0, 1, 44, 89}) {
        const std::string at = std::to_string(2 * f);
        const std::vector<std::string> still =
            Melt("still" + std::to_string(f),
                 "-filter zorvane 'rect=" + at + " " + at + " 80 60'" + colours, empty_,
                 "clip.mov in=" + std::to_string(f) + " out=" + std::to_string(f));
        ASSERT_EQ(still.size(), 1u);
        EXPECT_EQ(keyed[f], still[0]) << "frame " << f;
    }
    EXPECT_EQ(std::set<std::string>(keyed.begin(), keyed.end()).size(), size_t(kFrames));
}

TEST_F(MeltFilter, StrengthBlendsAsTheFadeDoes) {
    // Strength 0 is the clip itself; half strength is the fade's weight at
    // its middle frame.
    EXPECT_EQ(Melt("amount0", kLook + " amount=0", empty_), FrameSums("clip.mov", work_));
    const std::vector<std::string> half = Melt("amount50", kLook + " amount=0.5", empty_);
    ASSERT_EQ(half.size(), size_t(kFrames));
    // hyhost's fade of 30 frames is at weight one half on frame 15.
    EXPECT_EQ(half[15], faded_[15]);
}

// Projects that Kdenlive and Shotcut saved with the filter on a 640x360
// clip of five seconds ("clip.mov" beside the project), rendered by melt.
class EditorProject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef ZOR_SANITIZED_MODULE
        return;
#endif
        if (!HaveProgram("ffmpeg") || !HaveProgram("melt")) return;
        work_ = fs::temp_directory_path() / ("zor-mlt-projects-" + std::to_string(::getpid()));
        fs::create_directories(work_ / "prefs");
        ok_ = RunWith(
                  "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x360:rate=30 "
                  "-frames:v 150 -c:v png clip.mov",
                  work_, work_) == 0;
        std::ofstream(work_ / "profile")
            << "description=test\nframe_rate_num=30\nframe_rate_den=1\nwidth=640\nheight=360\n"
               "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num="
               "16\ndisplay_aspect_den=9\ncolorspace=601\n";
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!work_.empty()) fs::remove_all(work_, ignored);
    }
    void SetUp() override {
        if (const std::string why = WhyMeltCannotRun(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(ok_) << "could not make the test clip";
    }
    static std::vector<std::string> Render(const std::string& name, const std::string& input) {
        std::string messages;
        const std::string command = "melt -quiet " + input + " -consumer avformat:" + name +
                                    ".mkv vcodec=ffv1 pix_fmt=bgra an=1";
        EXPECT_EQ(RunWith(command, work_ / "prefs", work_, &messages), 0) << command << "\n"
                                                                          << messages;
        return FrameSums(name + ".mkv", work_);
    }

    static inline fs::path work_;
    static inline bool ok_ = false;
};

TEST_F(EditorProject, KdenlivesProjectRendersAsHyhostWithTheSameSettings) {
    // Kdenlive wrote the folder it saved in as the project's root; the
    // clip's path is relative to it.
    std::string project = Slurp(fs::path(ZOR_MLT_FIXTURES) / "kdenlive-project.kdenlive");
    const size_t from = project.find("root=\"");
    ASSERT_NE(from, std::string::npos);
    const size_t to = project.find('"', from + 6);
    project.replace(from + 6, to - from - 6, work_.string());
    std::ofstream(work_ / "kdenlive.kdenlive") << project;

    // The panel's values: the rectangle in pixels, the sliders at 80, 30
    // and 70 %, fades of one second saved as 30 frames. The clip starts on
    // the timeline's third frame.
    const fs::path prefs = work_ / "kdenlive-prefs";
    fs::create_directories(prefs / "out");
    std::string messages;
    ASSERT_EQ(RunWith("'" + BinDir() +
                          "/zorprefs' set --slider 1=80 --slider 2=30 --slider 3=70 --rect "
                          "0.25,0.75,0.25,0.75",
                      prefs, work_, &messages),
              0)
        << messages;
    ASSERT_EQ(RunWith("'" + BinDir() + "/hyhost' render clip.mov -o '" + (prefs / "out").string() +
                          "/f_%04d.png' --fade-in 30 --fade-out 30",
                      prefs, work_, &messages),
              0)
        << messages;
    const std::vector<std::string> expected = FrameSums((prefs / "out/f_%04d.png").string(), work_);
    ASSERT_EQ(expected.size(), 150u);

    const std::vector<std::string> rendered = Render("kdenlive", "kdenlive.kdenlive out=151");
    ASSERT_EQ(rendered.size(), 152u);
    EXPECT_EQ(std::vector<std::string>(rendered.begin() + 2, rendered.end()), expected);
}

TEST_F(EditorProject, ShotcutsProjectRendersAsTheFilterWithItsProperties) {
    fs::copy_file(fs::path(ZOR_MLT_FIXTURES) / "shotcut-project.mlt", work_ / "shotcut.mlt",
                  fs::copy_options::overwrite_existing);
    // The rectangle as the corner's drag on the video left it.
    const std::vector<std::string> expected =
        Render("direct",
               "-profile profile clip.mov -filter zorvane 'rect=160 90 366 216' "
               "cyan=0.8 magenta=0.3 yellow=0.7");
    ASSERT_EQ(expected.size(), 150u);
    EXPECT_NE(expected, FrameSums("clip.mov", work_));
    EXPECT_EQ(Render("shotcut", "shotcut.mlt"), expected);
}

}  // namespace
