// The frei0r filter in the programs people run it in: FFmpeg's frei0r
// filter, melt and gst-launch-1.0 render a clip with it to the same pixels
// as hyhost's render of the bundle with the same settings, each with a
// Preferences folder of its own. The module is found through FREI0R_PATH
// alone; nothing else in the environment points at the build.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HostPrograms.h"

namespace fs = std::filesystem;

namespace {

using hostprograms::BinDir;
using hostprograms::HaveProgram;
using hostprograms::Slurp;

// A shell command in the work folder with the module on FREI0R_PATH and prefs as the
// Preferences folder; its messages go into *messages.
int RunWith(const std::string& command, const fs::path& prefs, const fs::path& work,
            std::string* messages = nullptr) {
    return hostprograms::RunIn(work, "FREI0R_PATH='" ZOR_FREI0R_DIR "'", command, prefs, messages);
}

// The video frames of a file or image sequence as rgb24, one checksum each.
std::vector<std::string> FrameSums(const fs::path& input, const fs::path& work) {
    return hostprograms::FrameSums(input.string(), work, "rgb24");
}

constexpr int kFrames = 60;  // two seconds at 30 frames a second

class Frei0rHosts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef ZOR_SANITIZED_MODULE
        return;
#endif
        if (!HaveProgram("ffmpeg")) return;
        work_ = fs::temp_directory_path() / ("zor-frei0r-" + std::to_string(::getpid()));
        fs::create_directories(work_);
        // A lossless clip, so that every program starts from the same pixels.
        ok_ = RunWith(
                  "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 60 "
                  "-c:v png clip.mov",
                  work_, work_) == 0;
        saved_ = MakePrefs("saved",
                           "--slider 1=80 --slider 2=30 --slider 3=70 --rect 0.25,0.75,0.25,0.75");
        empty_ = MakePrefs("empty", "");
        plain_ = Bundle(saved_, "plain", "");
        faded_ = Bundle(saved_, "faded", "--fade-in 15 --fade-out 15");
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!work_.empty()) fs::remove_all(work_, ignored);
    }
    void SetUp() override {
#ifdef ZOR_SANITIZED_MODULE
        GTEST_SKIP()
            << "a sanitizer build's module loads only into programs built with the sanitizers; "
               "the default build runs these";
#endif
        if (!HaveProgram("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
        ASSERT_TRUE(ok_) << "could not make the test clip";
        ASSERT_EQ(plain_.size(), size_t(kFrames));
        ASSERT_EQ(faded_.size(), size_t(kFrames));
    }

    // A Preferences folder with zorprefs' settings (none: no file at all).
    static fs::path MakePrefs(const std::string& name, const std::string& settings) {
        const fs::path dir = work_ / name;
        fs::create_directories(dir);
        if (!settings.empty()) RunWith("'" + BinDir() + "/zorprefs' set " + settings, dir, work_);
        return dir;
    }
    // hyhost's render of the clip through the bundle, as frame checksums.
    static std::vector<std::string> Bundle(const fs::path& prefs, const std::string& name,
                                           const std::string& options,
                                           const std::string& clip = "clip.mov") {
        fs::create_directories(work_ / name);
        std::string messages;
        if (RunWith("'" + BinDir() + "/hyhost' render " + clip + " -o " + name + "/f_%04d.png " +
                        options,
                    prefs, work_, &messages) != 0) {
            ADD_FAILURE() << "hyhost render " << options << ": " << messages;
            return {};
        }
        return FrameSums(work_ / name / "f_%04d.png", work_);
    }
    // A program's render into a folder of its own, as frame checksums.
    static std::vector<std::string> Render(const std::string& name, const std::string& command,
                                           const fs::path& prefs) {
        fs::create_directories(work_ / name);
        std::string messages;
        const int status = RunWith(command, prefs, work_, &messages);
        EXPECT_EQ(status, 0) << command << "\n" << messages;
        return FrameSums(work_ / name / "f_%04d.png", work_);
    }

    static inline fs::path work_, saved_, empty_;
    static inline bool ok_ = false;
    static inline std::vector<std::string> plain_, faded_;
};

TEST_F(Frei0rHosts, FFmpegGivesTheBundlesPixelsForTheSameSettings) {
    EXPECT_EQ(Render("ff",
                     "ffmpeg -nostdin -v error -i clip.mov -vf "
                     "'frei0r=zorvane:0.8|0.3|0.7|0.25|0.75|0.25|0.75' -f image2 ff/f_%04d.png",
                     empty_),
              plain_);
    // The fades: half a second each (seconds / 10000), of a clip of two
    // seconds; FFmpeg's times in milliseconds are found out by themselves.
    EXPECT_EQ(Render("fffade",
                     "ffmpeg -nostdin -v error -i clip.mov -vf "
                     "'frei0r=zorvane:0.8|0.3|0.7|0.25|0.75|0.25|0.75|0.00005|0.00005|0.0002' "
                     "-f image2 fffade/f_%04d.png",
                     empty_),
              faded_);
}

TEST_F(Frei0rHosts, AnH264ClipGivesTheBundlesPixelsWithThePlainCommand) {
    // hyhost makes a YUV clip's pictures as FFmpeg makes the BGRA frames it
    // hands the filter, so the plain command needs no conversion options.
    ASSERT_EQ(
        RunWith("ffmpeg -nostdin -y -v error -i clip.mov -c:v libx264 -pix_fmt yuv420p clip.mp4",
                empty_, work_),
        0);
    EXPECT_EQ(Render("ff264",
                     "ffmpeg -nostdin -v error -i clip.mp4 -vf "
                     "'frei0r=zorvane:0.8|0.3|0.7|0.25|0.75|0.25|0.75' -f image2 ff264/f_%04d.png",
                     empty_),
              Bundle(saved_, "h264", "", "clip.mp4"));
}

TEST_F(Frei0rHosts, FFmpegWithoutParametersTakesTheSavedSettingsAndLeavesThem) {
    const std::string before = Slurp(saved_ / "kelzo-Prefs");
    EXPECT_EQ(
        Render(
            "ffsaved",
            "ffmpeg -nostdin -v error -i clip.mov -vf frei0r=zorvane -f image2 ffsaved/f_%04d.png",
            saved_),
        plain_);
    EXPECT_EQ(Slurp(saved_ / "kelzo-Prefs"), before);
}

// Settings that change nothing are said once an instance, and only then.
TEST_F(Frei0rHosts, SaysOnceWhenTheSettingsLeaveEveryFrameAsItIs) {
    const std::string notice =
        "zorvane (frei0r): the settings in effect leave every frame as it is";
    auto messages = [&](const std::string& filter, const fs::path& prefs) {
        std::string said;
        EXPECT_EQ(RunWith("ffmpeg -nostdin -v error -i clip.mov -frames:v 5 -vf '" + filter +
                              "' -f null -",
                          prefs, work_, &said),
                  0);
        return said;
    };
    const std::string unset = messages("frei0r=zorvane", empty_);
    EXPECT_NE(unset.find(notice), std::string::npos) << unset;
    EXPECT_EQ(unset.find(notice), unset.rfind(notice)) << "said more than once:\n" << unset;
    EXPECT_NE(messages("frei0r=zorvane:0.5|0.5|0.5|0.5|0.5|0.2|0.8", empty_).find(notice),
              std::string::npos);  // the rectangle is empty
    EXPECT_EQ(messages("frei0r=zorvane", saved_).find(notice), std::string::npos);
    // a parameter changes it
    EXPECT_EQ(messages("frei0r=zorvane:0.8", empty_).find(notice), std::string::npos);
}

// The automatic time unit goes by the library the frame call comes from,
// never by the program's name: a host called ffmpegthumbnailer (or even
// ffmpeg) that passes seconds gets seconds, and says so once.
TEST(Frei0rTimeUnit, AHostNamedLikeFFmpegThatPassesSecondsGetsSeconds) {
    const fs::path dir = fs::temp_directory_path() / ("zor-tinyhost-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* name : {"ffmpegthumbnailer", "ffmpeg"}) {
        const fs::path host = dir / name;
        fs::copy_file(ZOR_TINY_HOST, host, fs::copy_options::overwrite_existing);
        const fs::path out = dir / "out.txt", err = dir / "err.txt";
        const std::string command = "'" + host.string() + "' '" ZOR_FREI0R_MODULE "' >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
        EXPECT_EQ(Slurp(out), "seconds\n") << name;
        const std::string messages = Slurp(err);
        EXPECT_NE(messages.find("frame times taken as seconds"), std::string::npos) << messages;
        // Once per instance: the host makes three, one of them automatic.
        EXPECT_EQ(messages.find("frame times"), messages.rfind("frame times")) << messages;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// melt's profile: the clip's size and rate, square pixels.
const char* kMeltProfile =
    "description=test\nframe_rate_num=30\nframe_rate_den=1\nwidth=320\nheight=240\nprogressive=1\n"
    "sample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=4\ndisplay_aspect_den="
    "3\ncolorspace=601\n";

TEST_F(Frei0rHosts, MeltRendersWithItAndItsKeyframesReachTheNextFrame) {
    if (!HaveProgram("melt")) GTEST_SKIP() << "melt is not installed (Debian package melt)";
    std::ofstream(work_ / "profile") << kMeltProfile;
    const std::string melt = "melt -profile profile clip.mov -filter frei0r.zorvane ";
    const std::string consumer = " -consumer avformat:";
    EXPECT_EQ(Render("mlt",
                     melt +
                         "cyan=0.8 magenta=0.3 yellow=0.7 left=0.25 right=0.75 top=0.25 "
                         "bottom=0.75 'fade in=0.00005' 'fade out=0.00005' duration=2" +
                         consumer + "mlt/f_%04d.png vcodec=png",
                     empty_),
              faded_);

    // Cyan 80 % for the first second, 20 % from frame 30 on.
    const auto keyed =
        Render("mltkey", melt + "'cyan=0|=0.8;30|=0.2'" + consumer + "mltkey/f_%04d.png vcodec=png",
               saved_);
    const auto later = Bundle(
        MakePrefs("cyan20", "--slider 1=20 --slider 2=30 --slider 3=70 --rect 0.25,0.75,0.25,0.75"),
        "cyan20", "");
    ASSERT_EQ(keyed.size(), size_t(kFrames));
    ASSERT_EQ(later.size(), size_t(kFrames));
    for (int f = 0; f < kFrames; ++f)
        EXPECT_EQ(keyed[f], f < 30 ? plain_[f] : later[f]) << "frame " << f;
}

TEST_F(Frei0rHosts, GstLaunchRendersWithIt) {
    if (!HaveProgram("gst-launch-1.0"))
        GTEST_SKIP() << "gst-launch-1.0 is not installed (Debian package gstreamer1.0-tools)";
    std::string messages;
    if (RunWith("gst-inspect-1.0 frei0r-filter-zorvane", empty_, work_, &messages) != 0)
        GTEST_SKIP()
            << "GStreamer's frei0r element is missing (Debian package gstreamer1.0-plugins-bad): "
            << messages;
    // Every value GStreamer declares for each parameter (frei0r's 0..1), and
    // the defaults it reads from an instance, are taken without a warning.
    for (const char* prefs : {"empty", "saved"}) {
        RunWith("gst-inspect-1.0 frei0r-filter-zorvane", work_ / prefs, work_, &messages);
        EXPECT_NE(messages.find("time-unit"), std::string::npos) << messages;
        EXPECT_EQ(messages.find("CRITICAL"), std::string::npos) << messages;
    }
    const char* properties[] = {"cyan",   "magenta", "yellow",   "left",     "right",  "top",
                                "bottom", "fade-in", "fade-out", "duration", "amount", "time-unit"};
    for (const char* prefs : {"empty", "saved"})
        for (const char* value : {"0", "1", "0.5"}) {
            std::string line =
                "gst-launch-1.0 videotestsrc num-buffers=5 ! videoconvert ! "
                "frei0r-filter-zorvane";
            for (const char* p : properties) line += std::string(" ") + p + "=" + value;
            line += " ! videoconvert ! fakesink";
            EXPECT_EQ(RunWith(line, work_ / prefs, work_, &messages), 0) << line << messages;
            EXPECT_EQ(messages.find("WARN"), std::string::npos) << line << "\n" << messages;
            EXPECT_EQ(messages.find("CRITICAL"), std::string::npos) << line << "\n" << messages;
        }
    const std::string amount =
        "gst-launch-1.0 videotestsrc num-buffers=5 ! videoconvert ! "
        "frei0r-filter-zorvane amount=0.5 ! videoconvert ! fakesink";
    EXPECT_EQ(RunWith(amount, empty_, work_, &messages), 0) << messages;
    EXPECT_EQ(messages.find("WARN"), std::string::npos) << messages;

    EXPECT_EQ(
        Render("gst",
               "gst-launch-1.0 -q filesrc location=clip.mov ! qtdemux ! pngdec ! videoconvert ! "
               "frei0r-filter-zorvane cyan=0.8 magenta=0.3 yellow=0.7 left=0.25 right=0.75 "
               "top=0.25 bottom=0.75 ! videoconvert ! pngenc ! multifilesink "
               "location=gst/f_%04d.png",
               empty_),
        plain_);
}

}  // namespace
