// cmd_render.cpp - hyhost render: a whole clip through the plug-in.
#include <cstdio>

#include "cmd_common.h"
#include "commands.h"
#include "output_guard.h"

namespace {

CommandSpec renderSpec() {
    CommandSpec spec{"render", "[INPUT] -o OUTPUT [OPTIONS]",
                     "Renders INPUT (a video file, or an image sequence such as in_%04d.png) through\n"
                     "the plug-in into OUTPUT (a video file, H.264 in MP4 by default, or an image\n"
                     "sequence such as out_%04d.png, which keeps the render lossless). Without an\n"
                     "INPUT it renders the built-in default clip: five seconds of colour bars with\n"
                     "moving shapes and a tone, 720x480.",
                     {{"o", "OUTPUT", "where the result goes (required)"}}};
    for (const OptionSpec& row : HostOptionRows()) spec.options.push_back(row);
    spec.options.push_back({"codec", "NAME", "video encoder, as FFmpeg names it (default libx264 for .mp4)"});
    spec.options.push_back({"preset", "NAME", "encoder preset, for encoders that have one"});
    spec.options.push_back({"crf", "N", "encoder quality (constant rate factor), where it applies"});
    spec.options.push_back({"png-level", "N",
                            "zlib level of an image sequence's frames, 0 (fastest) to 9 (smallest); default 4"});
    spec.options.push_back({"stats", nullptr, "print the frame rate and the plug-in's share of the time"});
    spec.options.push_back(kHelpOption);
    return spec;
}

}  // namespace

int RunRender(int argc, char** argv) {
    const CommandSpec spec = renderSpec();
    ParsedOptions options;
    if (auto done = ParseCommandLine(spec, argc, argv, options, 1, true)) return *done;
    std::string error;

    RenderJob job;
    if (!ReadHostSettings(options, job.host, error)) return UsageError(spec, error);
    job.host.stats = options.Has("stats");
    const auto crf = options.Integer("crf", -1, 0, 63, error);
    if (!crf) return UsageError(spec, error);
    const auto pngLevel = options.Integer("png-level", kDefaultPNGLevel, 0, 9, error);
    if (!pngLevel) return UsageError(spec, error);

    const std::string input = options.Positional().empty() ? "" : options.Positional()[0];
    std::unique_ptr<FrameSource> source = OpenInputOrComplain(input, job.host.input);
    if (!source) return kExitBadInput;
    if (!ResolveRange(source->Info(), job.host, error)) {
        std::fprintf(stderr, "hyhost: %s\n", error.c_str());
        return kExitBadInput;
    }
    if (!CheckOutputTargets(input, OutputFileNames(options.Get("o"), job.host.frames), options.Get("trace")))
        return kExitBadOutput;
    job.entry = LoadEntryOrComplain(options);
    if (!job.entry) return kExitBadBundle;
    if (!OpenTrace(options, job.host.trace)) return kExitBadOutput;

    job.source = source.get();
    job.reopen = Reopener(input, job.host.input);
    job.output.path = options.Get("o");
    job.output.width = job.host.width;
    job.output.height = job.host.height;
    job.output.frameRate = source->Info().frameRate;
    // A clip with sound keeps a sound track, silent where the plug-in mixes nothing.
    job.output.withAudio = source->Info().hasAudio;
    job.output.codec = options.Get("codec");
    job.output.preset = options.Get("preset");
    job.output.crf = int(*crf);
    job.output.pngLevel = int(*pngLevel);
    const int status = RunRenderJob(job);
    if (job.host.trace && job.host.trace != stderr) std::fclose(job.host.trace);
    return status;
}
