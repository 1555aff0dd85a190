// Full-HD rendering: `hyhost render` against `ffmpeg` with lutrgb doing the
// same per-channel function inside the same rectangle, on the same clip with
// the same encoder settings: frames per second side by side, and the share
// of hyhost's frame time that the plug-in's own work takes.
//
// The clip is made here by FFmpeg's command-line tool (test pattern and a
// tone, 1920x1080 at 30 fps; ZOR_BENCH_SECONDS long, 10 by default). The
// effect's settings come from a preferences folder of the benchmark's own,
// written by zorprefs: cyan factor 1.3 inside the middle quarter.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>


namespace fs = std::filesystem;

namespace {

const std::string kBin = ZOR_BIN_DIR;
// The encoder settings both sides use.
const char* const kVideoCodec = "libx264";
const char* const kPreset = "veryfast";
const int kCrf = 20;

struct Setup {
    fs::path dir, clip, prefs;
    int frames = 0;
    int sliders[3] = {50, 50, 50};
    double rel[4] = {0, 1, 0, 1};  // left, right, top, bottom
    bool ok = false;
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

int Shell(const std::string& cmd) {
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

Setup& TheSetup() {
    static Setup s = [] {
        Setup setup;
        const char* seconds = std::getenv("ZOR_BENCH_SECONDS");
        const int secs = seconds ? std::max(1, std::atoi(seconds)) : 10;
        setup.frames = secs * 30;
        setup.dir = fs::temp_directory_path() / ("zor-bench-render-" + std::to_string(getpid()));
        fs::create_directories(setup.dir / "prefs");
        setup.clip = setup.dir / "clip1080.mp4";
        setup.prefs = setup.dir / "prefs";
        std::fprintf(stderr, "making a %d s 1080p clip...\n", secs);
        const std::string make =
            "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(secs) +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(secs) +
            " -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -shortest " + Quote(setup.clip);
        if (Shell(make) != 0) {
            std::fprintf(stderr, "cannot make the clip with ffmpeg\n");
            return setup;
        }
        const std::string prefs = "XDG_CONFIG_HOME=" + Quote(setup.prefs.string()) + " " + Quote(kBin + "/zorprefs") +
                                  " set --slider 1=80 --rect 0.25,0.75,0.25,0.75 >/dev/null 2>&1";
        if (Shell(prefs) == 0) {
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
    std::snprintf(text, sizeof text, "floor((65535-min(65535,trunc((65535-256*val)*%.4f)))/256)", factor);
    return text;
}

std::string FfmpegCommand(const Setup& s, const fs::path& out) {
    const int w = 1920, h = 1080;
    const int left = int(w * s.rel[0]), right = int(w * s.rel[1]);
    const int top = int(h * s.rel[2]), bottom = int(h * s.rel[3]);
    const double factors[3] = {(s.sliders[0] + 50) / 100.0, s.sliders[1] * 2 / 100.0, s.sliders[2] * 2 / 100.0};
    std::ostringstream graph;
    graph << "[0:v]format=argb,split[all][part];[part]crop=" << right - left << ":" << bottom - top << ":"
          << left << ":" << top << ",lutrgb=r='" << ChannelExpression(factors[0]) << "':g='"
          << ChannelExpression(factors[1]) << "':b='" << ChannelExpression(factors[2]) << "'[fx];[all][fx]overlay="
          << left << ":" << top << ":format=rgb,format=yuv420p[v]";
    return "ffmpeg -v error -y -i " + Quote(s.clip.string()) + " -filter_complex \"" + graph.str() +
           "\" -map '[v]' -map 0:a -c:v " + kVideoCodec + " -preset " + kPreset + " -crf " +
           std::to_string(kCrf) + " -c:a aac -b:a 160k " + Quote(out.string());
}

std::string HyhostCommand(const Setup& s, const fs::path& out, const fs::path& err) {
    return "XDG_CONFIG_HOME=" + Quote(s.prefs.string()) + " " + Quote(kBin + "/hyhost") + " render " +
           Quote(s.clip.string()) + " -o " + Quote(out.string()) + " --codec " + kVideoCodec + " --preset " +
           kPreset + " --crf " + std::to_string(kCrf) + " --stats 2>" + Quote(err.string());
}

double gHyhostFps = 0, gFfmpegFps = 0, gPluginShare = 0, gPluginMs = 0;

double TimeOf(const std::string& cmd, bool& ok) {
    const auto t0 = std::chrono::steady_clock::now();
    ok = Shell(cmd) == 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each iteration runs both, one after the other, so that the machine's load
// at the time weighs on both alike. The iteration time is hyhost's.
void BM_Render1080p_HyhostVsFfmpeg(benchmark::State& state) {
    Setup& s = TheSetup();
    if (!s.ok) return state.SkipWithError("no clip");
    const fs::path hyOut = s.dir / "hyhost.mp4", hyErr = s.dir / "hyhost.err", ffOut = s.dir / "ffmpeg.mp4";
    double hyTotal = 0, ffTotal = 0;
    for (auto _ : state) {
        bool ok = false;
        const double hy = TimeOf(HyhostCommand(s, hyOut, hyErr), ok);
        if (!ok) return state.SkipWithError("hyhost render failed");
        ffTotal += TimeOf(FfmpegCommand(s, ffOut), ok);
        if (!ok) return state.SkipWithError("ffmpeg failed");
        hyTotal += hy;
        state.SetIterationTime(hy);
        std::ifstream in(hyErr);
        for (std::string line; std::getline(in, line);)
            std::sscanf(line.c_str(), "hyhost: %*f s, %*f fps; the plug-in's own work %lf ms a frame, %lf%%",
                        &gPluginMs, &gPluginShare);
    }
    const double frames = double(s.frames) * double(state.iterations());
    gHyhostFps = frames / hyTotal;
    gFfmpegFps = frames / ffTotal;
    state.counters["hyhost_fps"] = gHyhostFps;
    state.counters["ffmpeg_fps"] = gFfmpegFps;
    state.counters["plugin_ms"] = gPluginMs;
    state.counters["plugin_pct"] = gPluginShare;
}

BENCHMARK(BM_Render1080p_HyhostVsFfmpeg)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gHyhostFps > 0 && gFfmpegFps > 0)
        std::printf("\n1080p render: hyhost %.1f fps, ffmpeg lutrgb %.1f fps (hyhost %.2fx); "
                    "the plug-in's own work %.2f ms a frame, %.1f%% of hyhost's frame time\n",
                    gHyhostFps, gFfmpegFps, gHyhostFps / gFfmpegFps, gPluginMs, gPluginShare);
    std::error_code ec;
    fs::remove_all(TheSetup().dir, ec);
    return 0;
}
