// Whole renders: `hyhost render` against the `ffmpeg` command line doing the
// same work on the same clip, into the same folder. Two references: the
// bench's first graph (lutrgb with the plug-in's per-channel rule on a crop
// of the same rectangle, overlaid back) and the fastest graph a skilled user
// writes (the frame cut in five crops, lutrgb on the middle one, put back
// with hstack and vstack, on eight decoding and eight filter threads). Rows:
// raw video at 1080p and 4K, on one and on four cores (taskset for both
// sides), H.264 with both sides' default encoder settings, a 60-frame PNG
// sequence, the bundle's frei0r filter inside ffmpeg against the fast graph,
// and hyhost with 30 + 30 fade frames against the same render without. Each
// iteration runs both of a pair one after the other, in turns, so the
// machine's load weighs on both alike; the table at the end has the
// medians, their ratios and each side's peak memory.
//
// The clips are made here by FFmpeg's command-line tool: test pattern and a
// tone at 30 fps, 1920x1080 ZOR_BENCH_SECONDS long (6 by default: 180
// frames) and 3840x2160 a third as long. Outputs go to ZOR_BENCH_DIR (by
// default /dev/shm, a memory file system, when there is one), so the disk's
// speed is not what is measured. ZOR_BENCH_RUNS sets the pairs run per case
// (3 by default).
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

const std::string kBin = ZOR_BIN_DIR, kLibDir = ZOR_LIB_DIR;
constexpr int kFps = 30, kWidth = 1920, kHeight = 1080, kWidth4K = 3840, kHeight4K = 2160;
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
    fs::path dir, clip, clip4K, prefs;
    int frames = 0, frames4K = 0;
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
        setup.clip4K = setup.dir / "clip2160.mp4";
        const int secs4K = std::max(1, secs / 3);
        setup.frames4K = secs4K * kFps;
        std::fprintf(stderr, "making a %d s 1080p clip and a %d s 4K one in %s...\n", secs, secs4K,
                     setup.dir.c_str());
        auto make = [](int width, int height, int seconds, const fs::path& clip) {
            const std::string size = std::to_string(width) + "x" + std::to_string(height);
            return RunMeasured("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=" +
                               std::to_string(kFps) + ":duration=" + std::to_string(seconds) +
                               " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                               std::to_string(seconds) +
                               " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac "
                               "-shortest " +
                               Quote(clip))
                .ok;
        };
        if (!make(kWidth, kHeight, secs, setup.clip) ||
            !make(kWidth4K, kHeight4K, secs4K, setup.clip4K)) {
            std::fprintf(stderr, "cannot make the clips with ffmpeg\n");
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

// The effect's rectangle in pixels of a width x height frame, and the
// plug-in's three factors.
struct Geometry {
    int left, right, top, bottom;
    double factors[3];
};

Geometry GeometryOf(const Setup& s, int width, int height) {
    Geometry g{int(width * s.rel[0]),
               int(width * s.rel[1]),
               int(height * s.rel[2]),
               int(height * s.rel[3]),
               {}};
    g.factors[0] = (s.sliders[0] + 50) / 100.0;
    g.factors[1] = s.sliders[1] * 2 / 100.0;
    g.factors[2] = s.sliders[2] * 2 / 100.0;
    return g;
}

std::string Lutrgb(const Geometry& g) {
    return "lutrgb=r='" + ChannelExpression(g.factors[0]) + "':g='" +
           ChannelExpression(g.factors[1]) + "':b='" + ChannelExpression(g.factors[2]) + "'";
}

// The first graph: the rectangle cropped, changed and overlaid back.
std::string OverlayGraph(const Setup& s, const std::string& pixelFormat) {
    const Geometry g = GeometryOf(s, kWidth, kHeight);
    std::ostringstream graph;
    graph << "[0:v]format=bgra,split[all][part];[part]crop=" << g.right - g.left << ":"
          << g.bottom - g.top << ":" << g.left << ":" << g.top << "," << Lutrgb(g)
          << "[fx];[all][fx]overlay=" << g.left << ":" << g.top
          << ":format=rgb,format=" << pixelFormat << "[v]";
    return graph.str();
}

// The fastest graph: five crops (the strips above and below the rectangle,
// and the three parts of its rows), lutrgb on the middle one, stacked back;
// nothing is copied twice and the crops run on filter threads.
std::string FastGraph(const Setup& s, int width, int height, const std::string& pixelFormat) {
    const Geometry g = GeometryOf(s, width, height);
    const int rows = g.bottom - g.top;
    std::ostringstream graph;
    graph << "[0:v]format=bgra,split=5[t][l][m][r][b];"
          << "[t]crop=" << width << ":" << g.top << ":0:0[top];"
          << "[l]crop=" << g.left << ":" << rows << ":0:" << g.top << "[left];"
          << "[m]crop=" << g.right - g.left << ":" << rows << ":" << g.left << ":" << g.top << ","
          << Lutrgb(g) << "[mid];"
          << "[r]crop=" << width - g.right << ":" << rows << ":" << g.right << ":" << g.top
          << "[right];"
          << "[b]crop=" << width << ":" << height - g.bottom << ":0:" << g.bottom << "[bottom];"
          << "[left][mid][right]hstack=3[row];[top][row][bottom]vstack=3,format=" << pixelFormat
          << "[v]";
    return graph.str();
}

// cpus: a taskset list ("0", "0-3"), or empty for the whole machine.
std::string Pinned(const std::string& cpus) {
    return cpus.empty() ? "" : "taskset -c " + cpus + " ";
}

std::string FfmpegOverlay(const Setup& s, const std::string& pixelFormat, const std::string& tail) {
    return "ffmpeg -nostdin -v error -y -i " + Quote(s.clip.string()) + " -filter_complex \"" +
           OverlayGraph(s, pixelFormat) + "\" -map '[v]' " + tail;
}

std::string FfmpegFast(const Setup& s, const fs::path& clip, int width, int height,
                       const std::string& pixelFormat, const std::string& tail,
                       const std::string& cpus = "") {
    return Pinned(cpus) + "ffmpeg -nostdin -v error -y -threads 8 -filter_complex_threads 8 -i " +
           Quote(clip.string()) + " -filter_complex \"" + FastGraph(s, width, height, pixelFormat) +
           "\" -map '[v]' " + tail;
}

// The bundle's frei0r filter inside ffmpeg, with the same settings as
// parameters.
std::string FfmpegFrei0r(const Setup& s, const std::string& tail) {
    char params[160];
    std::snprintf(params, sizeof params, "%.2f|%.2f|%.2f|%.4f|%.4f|%.4f|%.4f", s.sliders[0] / 100.0,
                  s.sliders[1] / 100.0, s.sliders[2] / 100.0, s.rel[0], s.rel[1], s.rel[2],
                  s.rel[3]);
    return "env FREI0R_PATH=" + Quote(kLibDir + "/frei0r-1") +
           " ffmpeg -nostdin -v error -y -threads 8 -i " + Quote(s.clip.string()) +
           " -vf \"frei0r=zorvane:" + params + ",format=yuv420p\" -map 0:v " + tail;
}

std::string Hyhost(const Setup& s, const std::string& args, const fs::path& err,
                   const std::string& cpus = "", const fs::path& clip = {}) {
    return Pinned(cpus) + Quote(kBin + "/hyhost") + " render " +
           Quote((clip.empty() ? s.clip : clip).string()) + " " + args + " --stats 2>" +
           Quote(err.string());
}

// One row of the table: a command against its reference, paired.
struct Row {
    std::string name, reference, target;
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    double oursPeak = 0, theirsPeak = 0;
    bool speedUp = true;  // the ratio is reference time / our time; else our time / reference time
    bool hyhostAgainstFfmpeg = true;  // hyhost's peak is held to 0.8x ffmpeg's
    std::string note, verdict;
};

// Whether a ratio meets a target written ">= 3x" or "<= 1.10x"; "" for none.
std::string Met(double ratio, const std::string& target) {
    double bound = 0;
    if (target.size() < 4 || std::sscanf(target.c_str() + 3, "%lf", &bound) != 1) return "";
    return (target[0] == '>' ? ratio >= bound : ratio <= bound) ? "met" : "NOT met";
}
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
    return ta.str() == tb.str() ? "the frames are byte for byte the reference's"
                                : "the frames DIFFER from the reference's";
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
    if (row.hyhostAgainstFfmpeg) row.note = PluginShare(s.dir / "hyhost.err");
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

std::string RawVideoOut(const fs::path& file) {
    return "-map 0:a -c:v rawvideo -b:a 160k " + Quote(file.string());
}

std::string HyhostRaw(const Setup& s, const std::string& cpus = "", const fs::path& clip = {}) {
    return Hyhost(s, "-o " + Quote((s.dir / "hy.nut").string()) + " --codec rawvideo",
                  s.dir / "hyhost.err", cpus, clip);
}

std::function<std::string()> SameRawFrames() {
    return [] { return SameFrames(TheSetup().dir / "hy.nut", TheSetup().dir / "ff.nut"); };
}

void BM_RawVideoOverlay(benchmark::State& state) {
    const Setup& s = TheSetup();
    RunPair(
        state, Row{"raw video (first graph)", "ffmpeg overlay", ""}, [&] { return HyhostRaw(s); },
        [&] { return FfmpegOverlay(s, "yuv420p", RawVideoOut(s.dir / "ff.nut")); }, CleanOutputs,
        SameRawFrames());
}

// Raw video against the fast graph on cpus (all of them when empty).
void RawVideoFast(benchmark::State& state, const std::string& name, const std::string& target,
                  const std::string& cpus) {
    const Setup& s = TheSetup();
    RunPair(
        state, Row{name, "ffmpeg fast graph", target}, [&] { return HyhostRaw(s, cpus); },
        [&] {
            return FfmpegFast(s, s.clip, kWidth, kHeight, "yuv420p", RawVideoOut(s.dir / "ff.nut"),
                              cpus);
        },
        CleanOutputs, SameRawFrames());
}
void BM_RawVideoFast(benchmark::State& state) { RawVideoFast(state, "raw video", ">= 3x", ""); }
void BM_RawVideoOneCore(benchmark::State& state) {
    RawVideoFast(state, "raw video, one core", ">= 1.3x", "0");
}
void BM_RawVideoFourCores(benchmark::State& state) {
    RawVideoFast(state, "raw video, four cores", ">= 2x", "0-3");
}

void BM_RawVideo4K(benchmark::State& state) {
    const Setup& s = TheSetup();
    RunPair(
        state, Row{"raw video, 4K", "ffmpeg fast graph", ">= 2.5x"},
        [&] { return HyhostRaw(s, "", s.clip4K); },
        [&] {
            return FfmpegFast(s, s.clip4K, kWidth4K, kHeight4K, "yuv420p",
                              RawVideoOut(s.dir / "ff.nut"));
        },
        CleanOutputs, SameRawFrames());
}

void BM_H264Defaults(benchmark::State& state) {
    const Setup& s = TheSetup();
    RunPair(
        state, Row{"H.264, each side's defaults", "ffmpeg overlay", ""},
        [&] { return Hyhost(s, "-o " + Quote((s.dir / "hy.mp4").string()), s.dir / "hyhost.err"); },
        [&] {
            return FfmpegOverlay(
                s, "yuv420p",
                "-map 0:a -c:v libx264 -c:a aac -b:a 160k " + Quote((s.dir / "ff.mp4").string()));
        },
        CleanOutputs, [&] { return SameFrames(s.dir / "hy.mp4", s.dir / "ff.mp4"); });
}

void BM_PNGSequence(benchmark::State& state) {
    const Setup& s = TheSetup();
    const std::string frames = std::to_string(kSequenceFrames);
    RunPair(
        state, Row{"PNG sequence, " + frames + " frames", "ffmpeg fast graph", ">= 1.5x"},
        [&] {
            return Hyhost(
                s, "--frames " + frames + " -o " + Quote((s.dir / "hyseq" / "f_%04d.png").string()),
                s.dir / "hyhost.err");
        },
        [&] {
            return FfmpegFast(
                s, s.clip, kWidth, kHeight, "rgba",
                "-frames:v " + frames + " " + Quote((s.dir / "ffseq" / "f_%04d.png").string()));
        },
        CleanOutputs,
        [&] { return SameFrames(s.dir / "hyseq" / "f_%04d.png", s.dir / "ffseq" / "f_%04d.png"); });
}

// The frei0r filter's own row: ffmpeg with it against ffmpeg with the fast
// graph, both writing raw video.
Row FilterRow() {
    Row row{"frei0r filter in ffmpeg", "ffmpeg fast graph", ">= 1.5x"};
    row.hyhostAgainstFfmpeg = false;
    return row;
}
void BM_Frei0rInFfmpeg(benchmark::State& state) {
    const Setup& s = TheSetup();
    RunPair(
        state, FilterRow(), [&] { return FfmpegFrei0r(s, RawVideoOut(s.dir / "hy.nut")); },
        [&] {
            return FfmpegFast(s, s.clip, kWidth, kHeight, "yuv420p", RawVideoOut(s.dir / "ff.nut"));
        },
        CleanOutputs, SameRawFrames());
}

void BM_FadesAgainstNone(benchmark::State& state) {
    const Setup& s = TheSetup();
    const std::string fade = std::to_string(kFadeFrames);
    Row row{"fades " + fade + " + " + fade + " (raw video)", "no fades", "<= 1.10x"};
    row.speedUp = false;
    row.hyhostAgainstFfmpeg = false;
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

void PrintTable(const Setup& s, int runs) {
    std::printf(
        "\nWhole renders, 1080p %d frames (the PNG sequence %d), 4K %d frames; median of %d "
        "paired runs\n",
        s.frames, kSequenceFrames, s.frames4K, runs);
    std::printf("%-28s %8s %18s %8s %7s %9s %7s %22s %16s\n", "case", "time", "reference",
                "ref time", "ratio", "target", "", "peak MiB (ratio)", "CPU s (ratio)");
    for (const Row& r : gRows) {
        const double ours = Median(r.ours), theirs = Median(r.theirs);
        const double ratio = r.speedUp ? theirs / ours : ours / theirs;
        const double peakRatio = r.oursPeak / r.theirsPeak;
        char peak[48];
        std::snprintf(peak, sizeof peak, "%.0f / %.0f (%.2f)%s", r.oursPeak, r.theirsPeak,
                      peakRatio,
                      !r.hyhostAgainstFfmpeg ? ""
                      : peakRatio <= 0.8     ? " met"
                                             : " NOT met");
        const double cpu = Median(r.oursCpu), refCpu = Median(r.theirsCpu);
        char work[48];
        std::snprintf(work, sizeof work, "%.1f / %.1f (%.2f)", cpu, refCpu, cpu / refCpu);
        std::printf("%-28s %7.2fs %18s %7.2fs %6.2fx %9s %7s %22s %16s\n", r.name.c_str(), ours,
                    r.reference.c_str(), theirs, ratio, r.target.c_str(),
                    Met(ratio, r.target).c_str(), peak, work);
    }
    std::printf(
        "\nratio: the reference's time / ours (how many times as fast), except for the fades:\n"
        "the time with fades / the time without. Ours is hyhost, except for the frei0r row\n"
        "(ffmpeg running the bundle's frei0r filter). Peak memory: ours / the reference's, held\n"
        "to 0.8x for hyhost. CPU: the processor time of all threads, ours / the reference's,\n"
        "which the machine's other load disturbs less than the wall-clock times.\n");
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
        {"BM_RawVideoOverlay", BM_RawVideoOverlay},
        {"BM_RawVideoFast", BM_RawVideoFast},
        {"BM_RawVideo4K", BM_RawVideo4K},
        {"BM_RawVideoOneCore", BM_RawVideoOneCore},
        {"BM_RawVideoFourCores", BM_RawVideoFourCores},
        {"BM_H264Defaults", BM_H264Defaults},
        {"BM_PNGSequence", BM_PNGSequence},
        {"BM_Frei0rInFfmpeg", BM_Frei0rInFfmpeg},
        {"BM_FadesAgainstNone", BM_FadesAgainstNone},
    };
    for (const auto& [name, fn] : cases)
        benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Iterations(runs)->Unit(
            benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!gRows.empty()) PrintTable(TheSetup(), runs);
    std::error_code ec;
    fs::remove_all(TheSetup().dir, ec);
    return 0;
}
