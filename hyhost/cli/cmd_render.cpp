// cmd_render.cpp - hyhost render: a whole clip through the plug-in.
#include <cstdio>

#include "cmd_common.h"
#include "commands.h"
#include "job_settings.h"
#include "output_guard.h"
#include "prefs/unchangedframes.h"

namespace {

// The rows shared with the other host commands sit between -o and the rows for encoding, and the
// order of the calls is the order in the list.
CommandSpec renderSpec() {
    CommandSpec spec{
        "render",
        "[INPUT] -o OUTPUT [OPTIONS]",
        "Renders INPUT (a video file, or an image sequence such as in_%04d.png) through\n"
        "the plug-in into OUTPUT (a video file, H.264 in MP4 by default, or an image\n"
        "sequence such as out_%04d.png, which keeps the render lossless). Without an\n"
        "INPUT it renders the built-in default clip: five seconds of colour bars with\n"
        "moving shapes and a tone, 720x480.",
        {{"o", "OUTPUT", "where the result goes (required)"}}};
    for (const OptionSpec& row : HostOptionRows()) spec.options.push_back(row);
    spec.options.push_back(
        {"range", "A:B",
         "only the clip's frames A to B (A: to the end), as the whole render makes them"});
    spec.options.push_back(
        {"codec", "NAME", "video encoder, as FFmpeg names it (default libx264 for .mp4)"});
    spec.options.push_back(
        {"audio-codec", "NAME", "sound encoder, as FFmpeg names it (default: the container's)"});
    spec.options.push_back({"preset", "NAME", "encoder preset, for encoders that have one"});
    spec.options.push_back(
        {"crf", "N", "encoder quality (constant rate factor), where it applies"});
    spec.options.push_back(
        {"png-level", "N",
         "zlib level of an image sequence's frames, 0 (fastest) to 9 (smallest); default 4"});
    spec.options.push_back(
        {"stats", nullptr, "print the frame rate and the plug-in's share of the time"});
    spec.options.push_back(
        {"progress", "WHEN",
         "auto (the default: a line kept up to date on a terminal, else a line every few "
         "seconds), tty, lines or none"});
    spec.options.push_back(
        {"no-audio", nullptr, "no sound track (--audio-codec none is the same)"});
    spec.options.push_back(kSettingsOption);
    spec.options.push_back(kHelpOption);
    return spec;
}

// "A:B" or "A:" (to the render's end), clip frame numbers.
bool readRange(const ParsedOptions& options, HostSettings& host, std::string& error) {
    // Without the option the range fields keep what they held, and the whole clip is meant.
    if (!options.Has("range")) return true;
    const std::string text = options.Get("range");
    // A value of -1 marks a bound not read; the test on first below relies on it.
    long long first = -1, last = -1;
    int used = 0;
    // %n stores how many characters were used and does not count towards sscanf's result. "10:"
    // uses 3 of 3 characters and is open; "10:20" also uses 3, but of 5, and goes on to the closed
    // form.
    const bool open =
        std::sscanf(text.c_str(), "%lld:%n", &first, &used) == 1 && used == int(text.size());
    char tail;
    // The extra %c catches anything after the second number: "10:20x" fills three fields instead
    // of two and is refused.
    if (!open && std::sscanf(text.c_str(), "%lld:%lld%c", &first, &last, &tail) != 2) first = -1;
    // sscanf also takes signs and leading blanks, so "+5:9" or "5: 9" would get through without
    // the check on the characters. A range such as "5:5" is valid and means one frame.
    if (first < 0 || (!open && last < first) ||
        text.find_first_not_of("0123456789:") != std::string::npos) {
        error =
            "--range wants the clip's frames A:B (A to B, A:B with A <= B) or A: (to the end), not "
            "'" +
            text + "'";
        return false;
    }
    host.rangeFirst = first;
    // -1 stands for an open end; ResolveRange settles it once the clip is known.
    host.rangeLast = open ? -1 : last;
    return true;
}

}  // namespace

// The checks run from cheap to costly: the command line, then the settings, the clip, the output
// names and the plug-in. The render starts only after all of them have passed.
int RunRender(int argc, char** argv) {
    const CommandSpec spec = renderSpec();
    ParsedOptions options;
    if (auto done = ParseCommandLine(spec, argc, argv, options, 1, true)) return *done;
    std::string error;

    RenderJob job;
    // readRange writes into the same host settings that ReadHostSettings fills, and so comes
    // second.
    if (!ReadHostSettings(options, job.host, error) || !readRange(options, job.host, error))
        return UsageError(spec, error);
    job.host.stats = options.Has("stats");
    // Encoders echo a preset they do not know on their own, past hyhost's
    // words: a name with bytes no preset has never reaches them.
    if (const std::string preset = options.Get("preset");
        preset.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                 "_-.,+:") != std::string::npos)
        return UsageError(
            spec, "--preset wants a preset's name (letters, digits, _-.,+:), not '" + preset + "'");
    // The fallback -1 lies outside the accepted 0 to 63, so the job can tell "not given" from a
    // real value. An empty result means the text was no such number.
    const auto crf = options.Integer("crf", -1, 0, 63, error);
    if (!crf) return UsageError(spec, error);
    const auto pngLevel = options.Integer("png-level", kDefaultPNGLevel, 0, 9, error);
    if (!pngLevel) return UsageError(spec, error);
    const auto progress = ProgressModeNamed(options.Get("progress", "auto"));
    if (!progress)
        return UsageError(
            spec, "--progress is auto, tty, lines or none, not '" + options.Get("progress") + "'");
    job.host.progress = *progress;
    // Both spellings come down to one flag, which is used below for the track and for the
    // encoder's name.
    const bool noAudio = options.Has("no-audio") || options.Get("audio-codec") == "none";

    // Settings of the job's own are in place before any thread starts.
    JobSettings settings;
    if (!settings.Open(options, error)) return Fail(error, kExitBadInput);
    const pluginDataRec inEffect = settings.InEffect();
    // A notice on standard error only; the render goes on.
    if (const std::string notice = UnchangedFramesNotice(inEffect); !notice.empty())
        std::fprintf(stderr, "hyhost: %s\n", notice.c_str());

    // An empty name stands for the built-in default clip.
    const std::string input = options.Positional().empty() ? "" : options.Positional()[0];
    int status = kExitOK;
    std::unique_ptr<FrameSource> source = OpenInputOrComplain(input, job.host.input, status);
    if (!source) return status;
    // Needs the opened clip, because an open end depends on its length. The MadeFrames calls below
    // count on the resolved range, so they cannot move above this line.
    if (!ResolveRange(source->Info(), job.host, error)) return Fail(error, kExitBadInput);
    const std::vector<std::string> outputs =
        OutputFileNames(options.Get("o"), MadeFrames(job.host));
    if (!OutputNamesFit(options.Get("o"), outputs, MadeFrames(job.host), error))
        return Fail(error, kExitBadOutput);
    // Input, outputs and trace are looked at together, before the trace is opened.
    if (!CheckOutputTargets(input, outputs, options.Get("trace"))) return kExitBadOutput;
    job.entry = LoadEntryOrComplain(options, status);
    if (!job.entry) return status;
    if (!OpenTrace(options, job.host.trace, {options.Get("o")})) return kExitBadOutput;

    // Keeps the name and the input options, so that the job can open the clip again by itself.
    job.reopen = Reopener(input, job.host.input);
    job.output.path = options.Get("o");
    job.output.width = job.host.width;
    job.output.height = job.host.height;
    job.output.frameRate = source->Info().frameRate;
    // A clip with sound keeps a sound track, silent where the plug-in mixes nothing.
    job.output.withAudio = source->Info().hasAudio && !noAudio;
    job.output.codec = options.Get("codec");
    // The word "none" is a choice of this command and no encoder's name, so it is replaced by an
    // empty string here.
    job.output.audioCodec = noAudio ? "" : options.Get("audio-codec");
    // The settings read earlier are recorded with the output, which lets "hyhost info" show them
    // later.
    job.output.settingsRecord = SettingsRecord(inEffect);
    job.output.preset = options.Get("preset");
    // Still -1 when --crf was not given.
    job.output.crf = int(*crf);
    job.output.pngLevel = int(*pngLevel);
    job.output.frames = MadeFrames(job.host);
    // Moved last, because the lines above read the clip's rate and sound through source, which is
    // null from here on.
    job.source = std::move(source);
    status = RunRenderJob(job);
    // The trace may be standard error itself, which is not this command's to close.
    if (job.host.trace && job.host.trace != stderr) std::fclose(job.host.trace);
    settings.Close();  // the private folder goes before the quick exit
    // The trace and the settings are closed by hand above, so nothing here waits for a destructor.
    ExitAtOnce(status);
    return status;
}
