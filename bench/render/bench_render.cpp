// Whole 1080p renders: `hyhost render` against the `ffmpeg` command line
// doing the same work (lutrgb with the plug-in's per-channel rule on a crop
// of the same rectangle, overlaid back), on the same clip, into the same
// folder: raw video, H.264 with both sides' default encoder settings, a
// 60-frame PNG sequence; and hyhost with 30 + 30 fade frames against the
// same render without. Each iteration runs both of a pair one after the
// other, in turns, so the machine's load weighs on both alike; the table at
// the end has the medians, their ratios and each side's peak memory.
//
// The clip is made here by FFmpeg's command-line tool: test pattern and a
// tone, 1920x1080 at 30 fps, ZOR_BENCH_SECONDS long (6 by default: 180
// frames). Outputs go to ZOR_BENCH_DIR (by default /dev/shm, a memory file
// system, when there is one), so the disk's speed is not what is measured.
// ZOR_BENCH_RUNS sets the pairs run per case (3 by default).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kBin = ZOR_BIN_DIR;
constexpr int kFps = 30, kWidth = 1920, kHeight = 1080;
constexpr int kSequenceFrames = 60, kFadeFrames = 30;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(1, std::atoi(v)) : fallback;
}

struct Measure {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system, all threads
    double peakMiB = 0;
};

// Runs a shell command line (which execs its program, so that the peak
// memory is the program's own) and measures it.
Measure RunMeasured(const std::string& cmd) {
    Measure m;
    const std::string line = "exec " + cmd;
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                    const_cast<char*>(line.c_str()), nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return m;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.peakMiB = double(usage.ru_maxrss) / 1024.0;
    m.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

struct Setup {
    fs::path dir, clip, prefs;
    int frames = 0;
    int sliders[3] = {50, 50, 50};
    double rel[4] = {0, 1, 0, 1};  // left, right, top, bottom
    bool ok = false;
};

fs::path OutputRoot() {
    if (const char* dir = std::getenv("ZOR_BENCH_DIR")) return dir;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

Setup& TheSetup() {
    static Setup s = [] {
        Setup setup;
        const int secs = EnvInt("ZOR_BENCH_SECONDS", 6);
        setup.frames = secs * kFps;
        setup.dir = OutputRoot() / ("zor-bench-render-" + std::to_string(getpid()));
        fs::create_directories(setup.dir / "prefs");
        setup.clip = setup.dir / "clip1080.mp4";
        setup.prefs = setup.dir / "prefs";
        std::fprintf(stderr, "making a %d s 1080p clip in %s...\n", secs, setup.dir.c_str());
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
        const std::string make =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
            ":rate=" + std::to_string(kFps) + ":duration=" + std::to_string(secs) +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(secs) +
            " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -shortest " +
            Quote(setup.clip);
        if (!RunMeasured(make).ok) {
            std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
            return setup;
        }
        const std::string prefs = "env XDG_CONFIG_HOME=" + Quote(setup.prefs.string()) + " " +
                                  Quote(kBin + "/zorprefs") +
                                  " set --slider 1=80 --rect 0.25,0.75,0.25,0.75 >/dev/null 2>&1";
        // Every hyhost run reads these settings. They are set in this
        // process's environment, so that each run starts hyhost straight
        // from the shell, as each ffmpeg run starts, not through env.
        setenv("XDG_CONFIG_HOME", setup.prefs.c_str(), 1);
        if (RunMeasured(prefs).ok) {
            setup.sliders[0] = 80;
            setup.rel[0] = setup.rel[2] = 0.25;
            setup.rel[1] = setup.rel[3] = 0.75;
        } else {
            std::fprintf(stderr, "no zorprefs: both sides run the default (unchanging) settings\n");
        }
        setup.ok = true;
        return setup;
    }();
    return s;
}

// The plug-in's per-channel rule as an FFmpeg expression, for a factor.
std::string ChannelExpression(double factor) {
    char text[160];
    std::snprintf(text, sizeof text, "floor((65535-min(65535,trunc((65535-256*val)*%.4f)))/256)",
                  factor);
    return text;
}

// The filter graph doing the plug-in's work, ending in pixelFormat.
std::string FfmpegGraph(const Setup& s, const std::string& pixelFormat) {
    const int left = int(kWidth * s.rel[0]), right = int(kWidth * s.rel[1]);
    const int top = int(kHeight * s.rel[2]), bottom = int(kHeight * s.rel[3]);
    const double factors[3] = {(s.sliders[0] + 50) / 100.0, s.sliders[1] * 2 / 100.0,
                               s.sliders[2] * 2 / 100.0};
    std::ostringstream graph;
    graph << "[0:v]format=bgra,split[all][part];[part]crop=" << right - left << ":" << bottom - top
          << ":" << left << ":" << top << ",lutrgb=r='" << ChannelExpression(factors[0]) << "':g='"
          << ChannelExpression(factors[1]) << "':b='" << ChannelExpression(factors[2])
          << "'[fx];[all][fx]overlay=" << left << ":" << top << ":format=rgb,format=" << pixelFormat
          << "[v]";
    return graph.str();
}

std::string Ffmpeg(const Setup& s, const std::string& pixelFormat, const std::string& tail) {
    return "ffmpeg -nostdin -v error -y -i " + Quote(s.clip.string()) + " -filter_complex \"" +
           FfmpegGraph(s, pixelFormat) + "\" -map '[v]' " + tail;
}

std::string Hyhost(const Setup& s, const std::string& args, const fs::path& err) {
    return Quote(kBin + "/hyhost") + " render " + Quote(s.clip.string()) + " " + args +
           " --stats 2>" + Quote(err.string());
}

// One row of the table: a command against its reference, paired.
struct Row {
    std::string name, reference, target;
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    double oursPeak = 0, theirsPeak = 0;
    bool speedUp = true;  // the ratio is reference time / our time; else our time / reference time
    std::string note, verdict;
};
std::vector<Row> gRows;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The plug-in's own time per frame from hyhost's --stats line.
std::string PluginShare(const fs::path& err) {
    std::ifstream in(err);
    for (std::string line; std::getline(in, line);) {
        double ms = 0, pct = 0;
        if (std::sscanf(line.c_str(),
                        "hyhost: %*f s, %*f fps; the plug-in's own work %lf ms a frame, %lf%%", &ms,
                        &pct) == 2) {
            char text[96];
            std::snprintf(text, sizeof text, "plug-in %.2f ms a frame, %.0f%% of hyhost's time", ms,
                          pct);
            return text;
        }
    }
    return "";
}

// Whether two videos hold the same frames, byte for byte (FFmpeg's framemd5
// of their video streams), so that the pair is seen to do the same work.
std::string SameFrames(const fs::path& a, const fs::path& b) {
    const fs::path sa = a.string() + ".md5", sb = b.string() + ".md5";
    auto sums = [](const fs::path& video, const fs::path& out) {
        return RunMeasured("ffmpeg -nostdin -v error -i " + Quote(video.string()) +
                           " -map 0:v -f framemd5 - 2>/dev/null | grep -v '^#' > " +
                           Quote(out.string()))
            .ok;
    };
    if (!sums(a, sa) || !sums(b, sb)) return "the frames could not be compared";
    std::ifstream ia(sa), ib(sb);
    std::stringstream ta, tb;
    ta << ia.rdbuf();
    tb << ib.rdbuf();
    std::error_code ec;
    fs::remove(sa, ec);
    fs::remove(sb, ec);
    if (ta.str().empty()) return "the frames could not be compared";
    return ta.str() == tb.str() ? "hyhost's frames are byte for byte ffmpeg's"
                                : "hyhost's frames differ from ffmpeg's";
}

void RunPair(benchmark::State& state, Row row, const std::function<std::string()>& ours,
             const std::function<std::string()>& theirs, const std::function<void()>& clean,
             const std::function<std::string()>& verify = nullptr) {
    const Setup& s = TheSetup();
    if (!s.ok) return state.SkipWithError("no clip");
    int turn = 0;
    for (auto _ : state) {
        Measure a, b;
        clean();
        if (turn++ % 2 == 0) {
            a = RunMeasured(ours());
            b = RunMeasured(theirs());
        } else {
            b = RunMeasured(theirs());
            a = RunMeasured(ours());
        }
        if (!a.ok || !b.ok) return state.SkipWithError((row.name + ": a command failed").c_str());
        if (verify && row.verdict.empty()) row.verdict = verify();
        row.ours.push_back(a.seconds);
        row.theirs.push_back(b.seconds);
        row.oursCpu.push_back(a.cpuSeconds);
        row.theirsCpu.push_back(b.cpuSeconds);
        row.oursPeak = std::max(row.oursPeak, a.peakMiB);
        row.theirsPeak = std::max(row.theirsPeak, b.peakMiB);
        state.SetIterationTime(a.seconds);
    }
    clean();
    const double ratio =
        row.speedUp ? Median(row.theirs) / Median(row.ours) : Median(row.ours) / Median(row.theirs);
    state.counters["ratio"] = ratio;
    state.counters["peak_MiB"] = row.oursPeak;
    state.counters["ref_peak_MiB"] = row.theirsPeak;
    row.note = PluginShare(s.dir / "hyhost.err");
    gRows.push_back(std::move(row));
}

void CleanOutputs() {
    const Setup& s = TheSetup();
    std::error_code ec;
    for (const char* name : {"hy.nut", "ff.nut", "hy.mp4", "ff.mp4", "hyseq", "ffseq"})
        fs::remove_all(s.dir / name, ec);
    fs::create_directories(s.dir / "hyseq", ec);
    fs::create_directories(s.dir / "ffseq", ec);
}

void BM_RawVideo(benchmark::State& state) {
    const Setup& s = TheSetup();
    RunPair(
        state, Row{"raw video", "ffmpeg", ">= 2.5x"},
        [&] {
            return Hyhost(s, "-o " + Quote((s.dir / "hy.nut").string()) + " --codec rawvideo",
                          s.dir / "hyhost.err");
        },
        [&] {
            return Ffmpeg(s, "yuv420p",
                          "-map 0:a -c:v rawvideo -b:a 160k " + Quote((s.dir / "ff.nut").string()));
        },
        CleanOutputs, [&] { return SameFrames(s.dir / "hy.nut", s.dir / "ff.nut"); });
}

void BM_H264Defaults(benchmark::State& state) {
    const Setup& s = TheSetup();
    RunPair(
        state, Row{"H.264, each side's defaults", "ffmpeg", ""},
        [&] { return Hyhost(s, "-o " + Quote((s.dir / "hy.mp4").string()), s.dir / "hyhost.err"); },
        [&] {
            return Ffmpeg(
                s, "yuv420p",
                "-map 0:a -c:v libx264 -c:a aac -b:a 160k " + Quote((s.dir / "ff.mp4").string()));
        },
        CleanOutputs, [&] { return SameFrames(s.dir / "hy.mp4", s.dir / "ff.mp4"); });
}

void BM_PNGSequence(benchmark::State& state) {
    const Setup& s = TheSetup();
    const std::string frames = std::to_string(kSequenceFrames);
    RunPair(
        state, Row{"PNG sequence, " + frames + " frames", "ffmpeg", ">= 1.0x"},
        [&] {
            return Hyhost(
                s, "--frames " + frames + " -o " + Quote((s.dir / "hyseq" / "f_%04d.png").string()),
                s.dir / "hyhost.err");
        },
        [&] {
            return Ffmpeg(
                s, "rgba",
                "-frames:v " + frames + " " + Quote((s.dir / "ffseq" / "f_%04d.png").string()));
        },
        CleanOutputs,
        [&] { return SameFrames(s.dir / "hyseq" / "f_%04d.png", s.dir / "ffseq" / "f_%04d.png"); });
}

void BM_FadesAgainstNone(benchmark::State& state) {
    const Setup& s = TheSetup();
    const std::string fade = std::to_string(kFadeFrames);
    Row row{"fades " + fade + " + " + fade + " (raw video)", "no fades", "<= 1.15x"};
    row.speedUp = false;
    RunPair(
        state, row,
        [&] {
            return Hyhost(s,
                          "-o " + Quote((s.dir / "hy.nut").string()) +
                              " --codec rawvideo --fade-in " + fade + " --fade-out " + fade,
                          s.dir / "hyhost.err");
        },
        [&] {
            return Hyhost(s, "-o " + Quote((s.dir / "ff.nut").string()) + " --codec rawvideo",
                          s.dir / "plain.err");
        },
        CleanOutputs);
}

void PrintTable(int frames, int runs) {
    std::printf("\nWhole renders, %dx%d, %d frames (the sequence %d), median of %d paired runs\n",
                kWidth, kHeight, frames, kSequenceFrames, runs);
    std::printf("%-30s %9s %12s %9s %8s %9s %18s %16s\n", "case", "hyhost", "reference", "ref time",
                "ratio", "target", "peak MiB (ratio)", "CPU s (ratio)");
    for (const Row& r : gRows) {
        const double ours = Median(r.ours), theirs = Median(r.theirs);
        const double ratio = r.speedUp ? theirs / ours : ours / theirs;
        char peak[48];
        std::snprintf(peak, sizeof peak, "%.0f / %.0f (%.2f)", r.oursPeak, r.theirsPeak,
                      r.oursPeak / r.theirsPeak);
        const double cpu = Median(r.oursCpu), refCpu = Median(r.theirsCpu);
        char work[48];
        std::snprintf(work, sizeof work, "%.1f / %.1f (%.2f)", cpu, refCpu, cpu / refCpu);
        std::printf("%-30s %8.2fs %12s %8.2fs %7.2fx %9s %18s %16s\n", r.name.c_str(), ours,
                    r.reference.c_str(), theirs, ratio, r.target.c_str(), peak, work);
    }
    std::printf(
        "\nratio: the reference's time / hyhost's (how many times as fast), except for the fades:\n"
        "the time with fades / the time without. Peak memory: hyhost's / the reference's. CPU: "
        "the\n"
        "processor time of all threads, hyhost's / the reference's, which the machine's other "
        "load\n"
        "disturbs less than the wall-clock times.\n");
    for (const Row& r : gRows) {
        if (!r.note.empty()) std::printf("%s: %s\n", r.name.c_str(), r.note.c_str());
        if (!r.verdict.empty()) std::printf("%s: %s\n", r.name.c_str(), r.verdict.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = EnvInt("ZOR_BENCH_RUNS", 3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"BM_RawVideo", BM_RawVideo},
        {"BM_H264Defaults", BM_H264Defaults},
        {"BM_PNGSequence", BM_PNGSequence},
        {"BM_FadesAgainstNone", BM_FadesAgainstNone},
    };
    for (const auto& [name, fn] : cases)
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(runs)->Unit(
            benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gRows.empty()) PrintTable(TheSetup().frames, runs);
    std::error_code ec;
    fs::remove_all(TheSetup().dir, ec);
    return 0;
}
