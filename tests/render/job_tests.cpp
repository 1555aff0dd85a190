// Renders as a job on a cluster runs them: settings of the job's own that
// leave the user's untouched and are recorded in the output, a word when
// the settings change nothing, progress in a log, segments without sound
// and lossy segments that join by stream copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "HyhostRun.h"

namespace fs = std::filesystem;

namespace {

// For pasting into shell commands: single quotes keep spaces and dollar signs as they are, but s
// must hold no single quote itself, which would end the quoting early.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Gives each test a fresh folder with two config folders in it: "prefs" plays the user's, "empty"
// has nothing saved until a test puts something there. The tests run the programs as processes of
// their own and judge them by exit status, output and the files they leave.
class RenderJobs : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests running at the same time apart; removing
        // the folder first clears what a killed run with the same id may have left.
        dir_ = fs::temp_directory_path() /
               ("zor-jobs-" + std::to_string(getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prefs");
        fs::create_directories(dir_ / "empty");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Path(const std::string& name) const { return dir_ / name; }
    // A shell command in the test's folder; its standard output.
    std::string Output(const std::string& cmd, int* status = nullptr) const {
        const fs::path out = dir_ / ".out";
        // The braces make the redirection cover the whole of cmd, so the error messages of each
        // command in a pipeline land in the text too. The cd lets cmd name files relative to the
        // test's folder.
        const int raw = std::system(
            ("cd " + Q(dir_.string()) + " && { " + cmd + " ; } >" + Q(out.string()) + " 2>&1")
                .c_str());
        // std::system gives a wait status, not an exit code. A shell that did not exit normally
        // yields -1; for a pipeline the code is the last command's.
        if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::string text = ReadFile(out);
        fs::remove(out);
        return text;
    }
    void Zorprefs(const std::string& args) const {
        int status = 0;
        const std::string said = Output(Q(BinDir() + "/zorprefs") + " " + args, &status);
        // A failure is recorded here but returns from this helper only; the calling test runs on.
        ASSERT_EQ(status, 0) << args << "\n" << said;
    }
    // One checksum a video frame.
    std::string Frames(const std::string& input) const {
        // The checksum is the last field of a framemd5 line, and the greedy sed pattern cuts
        // through the last comma: "0, 5, 5, 1, 26880, ab12" leaves ab12. Timestamps thus play no
        // part when two files are compared.
        return Output("ffmpeg -v error -i " + Q(input) +
                      " -map 0:v -f framemd5 - | grep -v '^#' | sed 's/.*,//'");
    }
    // Every file of a folder with its bytes.
    std::map<std::string, std::string> Folder(const fs::path& dir) const {
        // Keyed by bare file name, so comparing two of these maps shows a file added, removed or
        // changed, in whatever order the folder is listed.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir))
            files[e.path().filename()] = ReadFile(e.path());
        return files;
    }
    fs::path dir_;
};

TEST_F(RenderJobs, SettingsThatChangeNothingAreSaidInOneLineAndTheRenderGoesOn) {
    const std::string notice = "hyhost: the settings in effect leave every frame as it is";
    struct Case {
        const char* settings;  // zorprefs set's; "" for no saved settings
        bool said;
    } cases[] = {{"", true}, {"--slider 1=50", true}, {"--slider 3=40", false}};
    // A slider at 50 has the factor 1.00, so the second case has saved settings and still changes
    // nothing: the notice must go by the effect, not by whether a file exists.
    for (const Case& c : cases) {
        // Settings saved for one case must not reach the next; out.mp4 stays, so later rounds
        // render over it.
        fs::remove_all(Path("prefs"));
        fs::create_directories(Path("prefs"));
        if (*c.settings)
            Zorprefs("set --file " + Q(Path("prefs/kelzo-Prefs").string()) + " " + c.settings);
        const RunResult r =
            RunHyhost("render --frames 3 -o " + Q(Path("out.mp4").string()), Path("prefs"), dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find(notice) != std::string::npos, c.said) << c.settings << "\n" << r.err;
        if (c.said) {
            EXPECT_NE(r.err.find("'hyhost configure' or 'zorprefs set'"), std::string::npos);
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;  // and the summary
        }
    }
}

TEST_F(RenderJobs, AJobsSettingsFileRendersWithoutTouchingTheUsersAndTravelsInTheOutput) {
    const std::string look = "--slider 1=80 --slider 3=20 --rect 0.25,0.75,0,0.5 --format pal";
    Zorprefs("set --file " + Q(Path("job.prefs").string()) + " " + look);
    // The job's look leaves slider 2 at its 50, so the user's 90 would show in the output if the
    // two were mixed.
    Zorprefs("set --file " + Q(Path("prefs/kelzo-Prefs").string()) + " --slider 2=90");
    // It has to go before the renders, or the check below that hyhost leaves no lock beside the
    // job's file would find this one.
    fs::remove(Path("job.prefs.lock"));  // zorprefs' own, from making the file
    const auto userBefore = Folder(Path("prefs"));
    const std::string jobBefore = ReadFile(Path("job.prefs"));

    const std::string jobArgs = " --frames 20 --settings " + Q(Path("job.prefs"));
    // FFV1 is lossless, so this file's checksums can be held against saved.mkv's; the mp4 and the
    // png serve the checks of recorded settings.
    RunResult r = RunHyhost("render" + jobArgs + " --codec ffv1 -o " + Q(Path("job.mkv")),
                            Path("prefs"), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunHyhost("render" + jobArgs + " -o " + Q(Path("job.mp4")), Path("prefs"), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunHyhost("thumbnail --settings " + Q(Path("job.prefs")) + " -o " + Q(Path("job.png")),
                  Path("prefs"), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Folder(Path("prefs")), userBefore);
    EXPECT_EQ(ReadFile(Path("job.prefs")), jobBefore);
    EXPECT_FALSE(fs::exists(Path("job.prefs.lock")));

    // The same settings saved as a user's give the same frames.
    Zorprefs("set --file " + Q(Path("empty/kelzo-Prefs").string()) + " " + look);
    r = RunHyhost("render --frames 20 --codec ffv1 -o " + Q(Path("saved.mkv")), Path("empty"),
                  dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Frames(Path("job.mkv")), Frames(Path("saved.mkv")));

    // What info says of the job's file, each output says of itself.
    const std::string hyhost =
        "XDG_CONFIG_HOME=" + Q(Path("empty")) + " " + Q(BinDir() + "/hyhost");
    const std::string settings = Output(hyhost + " info --settings job.prefs");
    // Cuts off what info prints ahead of the sliders and keeps all the rest. Without a sliders
    // line substr throws and the test fails.
    const std::string lines = settings.substr(settings.find("  sliders:"));
    // The two sides of 50 scale differently: 80 is 30 above and adds 0.30 to the factor, 20 is 30
    // below and takes away 0.60.
    EXPECT_NE(lines.find("sliders:   cyan 80%, magenta 50%, yellow 20% (factors 1.30, 1.00, 0.40)"),
              std::string::npos);
    for (const char* output : {"job.mkv", "job.mp4", "job.png"}) {
        const std::string info = Output(hyhost + " info " + output);
        // One search for heading and settings together: the recorded lines must follow the heading
        // directly and match to the last character.
        EXPECT_NE(
            info.find("made with: the settings recorded in " + std::string(output) + "\n" + lines),
            std::string::npos)
            << info;
    }
    EXPECT_NE(Output("ffprobe -v error -show_entries format_tags=zorvane_settings job.mp4")
                  .find("rectangle: left 0.25, right 0.75"),
              std::string::npos);
}

TEST_F(RenderJobs, AMissingOrDamagedSettingsFileRendersNothing) {
    std::ofstream(Path("damaged.prefs")) << "not a resource file";
    // With good settings saved for the user, a render that fell back on them would succeed and be
    // caught below.
    Zorprefs("set --file " + Q(Path("prefs/kelzo-Prefs").string()) + " --slider 2=90");
    const auto userBefore = Folder(Path("prefs"));
    // Wrong contents, no file at all, and a folder where a file is wanted.
    for (const char* file : {"damaged.prefs", "missing.prefs", "."}) {
        const RunResult r =
            RunHyhost("render --settings " + Q(Path(file)) + " -o " + Q(Path("out.mp4")),
                      Path("prefs"), dir_);
        EXPECT_EQ(r.status, 3) << file << "\n" << r.err;
        EXPECT_NE(r.err.find("--settings"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(Path("out.mp4")));
    }
    EXPECT_EQ(ReadFile(Path("damaged.prefs")), "not a resource file");
    EXPECT_EQ(Folder(Path("prefs")), userBefore);
}

TEST_F(RenderJobs, ZorprefsExportsAndImportsASettingsFile) {
    const std::string user =
        "XDG_CONFIG_HOME=" + Q(Path("prefs")) + " " + Q(BinDir() + "/zorprefs");
    int status = 0;
    Output(user + " set --slider 1=70 --rect 0,0.5,0,1", &status);
    ASSERT_EQ(status, 0);
    Output(user + " export job.prefs", &status);
    ASSERT_EQ(status, 0);
    const std::string other =
        "XDG_CONFIG_HOME=" + Q(Path("empty")) + " " + Q(BinDir() + "/zorprefs");
    Output(other + " import job.prefs", &status);
    ASSERT_EQ(status, 0);
    // The first line of show is left out; everything after it must agree between the two config
    // folders.
    EXPECT_EQ(Output(other + " show").substr(Output(other + " show").find('\n')),
              Output(user + " show").substr(Output(user + " show").find('\n')));
    // Neither a file that is not one nor a missing one is taken, and a file
    // in the way of an export is left as it is.
    std::ofstream(Path("notes.txt")) << "my notes";
    for (const char* args : {" import notes.txt", " import missing.prefs", " export notes.txt"}) {
        const std::string said = Output(other + args, &status);
        EXPECT_EQ(status, 1) << args << "\n" << said;
    }
    EXPECT_EQ(ReadFile(Path("notes.txt")), "my notes");
    // A refused import must not have moved the file aside under this name either.
    EXPECT_FALSE(fs::exists(Path("notes.txt.damaged")));
}

TEST_F(RenderJobs, ALogGetsProgressLinesEveryFewSeconds) {
    const std::string render = "render --frames 60 -o " + Q(Path("out.mkv")) + " --codec ffv1";
    ::setenv("HYHOST_PROGRESS_SECONDS", "0.001", 1);
    // Both runs inherit the tiny interval, so a short render has progress to report and the second
    // one's silence comes from its option alone.
    const RunResult lines = RunHyhost(render, Path("prefs"), dir_);
    const RunResult none = RunHyhost(render + " --progress none", Path("prefs"), dir_);
    ::unsetenv("HYHOST_PROGRESS_SECONDS");
    // Checked only after the variable is unset: a failed ASSERT returns at once and would leave it
    // to later tests in this process.
    ASSERT_EQ(lines.status, 0) << lines.err;
    EXPECT_NE(lines.err.find("hyhost: frame "), std::string::npos) << lines.err;
    EXPECT_NE(lines.err.find(" of 60, "), std::string::npos) << lines.err;
    EXPECT_NE(lines.err.find(" fps, "), std::string::npos) << lines.err;
    EXPECT_EQ(lines.err.find('\r'), std::string::npos) << "a log gets whole lines";
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err.find("hyhost: frame "), std::string::npos) << none.err;
    EXPECT_EQ(RunHyhost(render + " --progress sometimes", Path("prefs"), dir_).status, 2);
}

TEST_F(RenderJobs, H264SegmentsWithoutSoundJoinByStreamCopy) {
    Zorprefs("set --file " + Q(Path("prefs/kelzo-Prefs").string()) +
             " --slider 1=90 --slider 3=10");
    RunResult r = RunHyhost("render --no-audio -o " + Q(Path("whole.mp4")), Path("prefs"), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    // Both ends of a range count, so these are 50 frames each, the last running on to frame 149.
    const char* ranges[] = {"0:49", "50:99", "100:"};
    std::ofstream list(Path("list.txt"));
    for (int n = 0; n < 3; ++n) {
        const std::string part = "part" + std::to_string(n) + ".mp4";
        // The segments ask for silence with --audio-codec none, the whole render with --no-audio,
        // so both spellings are tried.
        r = RunHyhost(
            "render --audio-codec none --range " + std::string(ranges[n]) + " -o " + Q(Path(part)),
            Path("prefs"), dir_);
        ASSERT_EQ(r.status, 0) << r.err;
        list << "file '" << part << "'\n";
    }
    // Closing writes out the buffered lines; ffmpeg reads the list next.
    list.close();
    int status = 0;
    const std::string joined =
        Output("ffmpeg -v error -f concat -safe 0 -i list.txt -c copy joined.mp4", &status);
    ASSERT_EQ(status, 0) << joined;
    EXPECT_EQ(Output("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 joined.mp4"),
              "video\n");
    // The stream copy decoded nothing, so the joined file is decoded here in full, with -xerror
    // turning a decoding error into a failure.
    EXPECT_EQ(Output("ffmpeg -v error -xerror -i joined.mp4 -f null -", &status), "");
    EXPECT_EQ(status, 0);
    const std::string frames = Frames(Path("joined.mp4"));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 150);
    // The effect is there: each segment's first frame is near the whole
    // render's and far from the clip's own (the PSNR of lossy copies).
    auto psnr = [&](const std::string& a, const std::string& b, int frame) {
        // Picks the same frame number from both files and reads the average from the psnr filter's
        // log, which needs -v info. The sed pattern also takes "inf", the figure for identical
        // pictures, which stod understands.
        const std::string said = Output(
            "ffmpeg -v info -i " + a + " -i " + b + " -lavfi '[0:v]select=eq(n\\," +
            std::to_string(frame) + ")[x];[1:v]select=eq(n\\," + std::to_string(frame) +
            ")[y];[x][y]psnr' -f null - 2>&1 | sed -n 's/.*average:\\([0-9.inf]*\\).*/\\1/p'");
        // No figure at all counts as 0, which the check for more than 35 dB refuses.
        return said.empty() ? 0.0 : std::stod(said);
    };
    // Nothing is saved in "empty" during this test, so this is the clip without the effect.
    r = RunHyhost("render --no-audio --codec ffv1 -o " + Q(Path("plain.mkv")), Path("empty"), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    // The first frame of each segment and the very last one. A higher PSNR means closer pictures,
    // and the gap between 30 and 35 dB keeps the two answers clearly apart.
    for (int frame : {0, 50, 100, 149}) {
        EXPECT_GT(psnr("joined.mp4", "whole.mp4", frame), 35.0) << frame;
        EXPECT_LT(psnr("joined.mp4", "plain.mkv", frame), 30.0) << frame;
    }
}

}  // namespace
