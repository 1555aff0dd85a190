// cmd_thumbnail.cpp - hyhost thumbnail: the plug-in's placeholder frame.
#include <cctype>
#include <cstdio>

#include "cmd_common.h"
#include "commands.h"
#include "frame_supplier.h"
#include "host_session.h"
#include "job_settings.h"
#include "output_guard.h"
#include "output_metadata.h"
#include "platform/PNGFile.h"

namespace {

CommandSpec thumbnailSpec() {
    // The host rows follow, so the thumbnail takes the same host options as a render, but none of
    // the encoder ones.
    CommandSpec spec{"thumbnail",
                     "[INPUT] -o OUTPUT.png [OPTIONS]",
                     "Asks the plug-in for its placeholder frame of INPUT (or the default clip):\n"
                     "the frame at --offset from --start, rendered with the effect, as a PNG.",
                     {{"o", "OUTPUT", "the PNG to write (required)"},
                      {"offset", "N", "frame of the render to show (default 0)"}}};
    for (const OptionSpec& row : HostOptionRows()) spec.options.push_back(row);
    spec.options.push_back(kSettingsOption);
    spec.options.push_back(kHelpOption);
    return spec;
}

bool hasPNGName(const std::string& name) {
    // Keeps size() - 4 from wrapping around on a short name; a missing -o gives an empty name and
    // ends here too.
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // tolower is defined for unsigned char values and EOF only, so the cast matters for bytes
    // above 127. With this, "Shot.PNG" counts as ".png".
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

}  // namespace

int RunThumbnail(int argc, char** argv) {
    const CommandSpec spec = thumbnailSpec();
    ParsedOptions options;
    if (auto done = ParseCommandLine(spec, argc, argv, options, 1, true)) return *done;
    // The file is a PNG whatever its name: a name that says otherwise would
    // mislead every program that goes by it.
    if (!hasPNGName(options.Get("o")))
        return UsageError(spec,
                          "-o wants a name ending in .png (a thumbnail is a PNG image), not '" +
                              options.Get("o") + "'");
    std::string error;
    HostSettings host;
    if (!ReadHostSettings(options, host, error)) return UsageError(spec, error);
    // The upper limit is the largest int32_t, since the offset is narrowed to that type for the
    // plug-in below.
    const auto offset = options.Integer("offset", 0, 0, 0x7fffffff, error);
    if (!offset) return UsageError(spec, error);

    JobSettings settings;
    if (!settings.Open(options, error)) return Fail(error, kExitBadInput);
    const std::string input = options.Positional().empty() ? "" : options.Positional()[0];
    int status = kExitOK;
    std::unique_ptr<FrameSource> source = OpenInputOrComplain(input, host.input, status);
    if (!source) return status;
    if (!ResolveRange(source->Info(), host, error)) return Fail(error, kExitBadInput);
    // Offsets count from 0, so a render of 10 frames accepts 0 to 9. The check needs the frame
    // count that ResolveRange settles.
    if (*offset >= host.frames) {
        std::fprintf(stderr, "hyhost: --offset %lld is past the %lld frame%s of the render\n",
                     (long long)*offset, (long long)host.frames, host.frames == 1 ? "" : "s");
        return kExitBadInput;
    }
    if (!CheckOutputTargets(input, {options.Get("o")}, options.Get("trace"))) return kExitBadOutput;
    HYPluginEntryProc entry = LoadEntryOrComplain(options, status);
    if (!entry) return status;
    if (!OpenTrace(options, host.trace, {options.Get("o")})) return kExitBadOutput;

    // Refers to the clip without owning it; source is declared earlier and therefore outlives it.
    FrameSupplier frames(*source, nullptr);
    HostSession session(entry, &frames);
    ApplyHostSettings(host, session);
    GWorldPtr output = NewFrameImage(host.width, host.height);
    if (!output)
        return Fail("out of memory for a " + std::to_string(host.width) + "x" +
                        std::to_string(host.height) + " output frame",
                    kExitOutOfMemory);
    // The session only borrows the image; it is taken back before being disposed of at the end.
    session.params.frame = output;
    session.StartOutputSound(0);

    // The plug-in describes itself before it is asked for a picture. From here on a failure is
    // kept in status instead of returned, so that the cleanup at the end runs in each case.
    if (session.Call(kPlugGetInfo) != kPluginOK) {
        std::fprintf(stderr, "hyhost: the plug-in refused to describe itself\n");
        status = kExitPluginFailed;
    }
    // Set up after the description and before the placeholder, and asked at the end through
    // ContractKept.
    const ContractCheck contract(session);
    // Written after kPlugGetInfo, so that the description cannot replace the chosen offset.
    session.info.bestThumbOffset = int32_t(*offset);
    // After a failure the call is skipped and counts as kPluginOK, which keeps the next test from
    // reporting a second error.
    const int32_t result = status == kExitOK ? session.Call(kPlugFilePlaceHolder) : kPluginOK;
    if (status == kExitOK && result != kPluginOK) {
        std::fprintf(stderr, "hyhost: the plug-in could not make its placeholder (result %d)\n",
                     int(result));
        status = kExitPluginFailed;
    }
    if (status == kExitOK && !session.FrameError().empty()) {
        // The placeholder does not report its frame's failure; the host does.
        status = Fail(session.FrameError(), kExitBadInput);
    }
    const InputReport report = frames.Report();
    // Damage shows only once frames have been read, so it is tested after the call and before the
    // file is written.
    if (status == kExitOK && report.Damaged() && !host.input.allowDamaged) {
        std::fprintf(
            stderr,
            "hyhost: %s is damaged: %s; nothing was written (--allow-damaged shows it anyway)\n",
            Shown(source->Info().name).c_str(), report.DamageSummary(1).c_str());
        status = kExitBadInput;
    }
    // A trace that lost lines fails the command before the picture appears.
    if (status == kExitOK && !TraceWritten(host.trace)) status = kExitBadOutput;
    if (status == kExitOK) {
        // The settings go into the PNG as a text entry under kSettingsTag, so the picture carries
        // them along.
        const PNGTexts texts{{kSettingsTag, SettingsRecord(settings.InEffect())}};
        if (!PlatformWritePortPNG(options.Get("o"), output, &error, {}, texts))
            status = Fail(error, kExitBadOutput);  // the writer names the file
        else
            std::fprintf(stderr, "hyhost: wrote %s\n", Shown(options.Get("o")).c_str());
    }
    // ContractKept stands left of && on purpose of its result being computed even after a failure.
    // An earlier failure still keeps its own exit status.
    if (!ContractKept(contract, "its placeholder", host.debug) && status == kExitOK)
        status = kExitContract;
    // Cleared first, so that the session never holds an image that is already gone.
    session.params.frame = nullptr;
    DisposeGWorld(output);
    if (host.trace && host.trace != stderr) std::fclose(host.trace);
    return status;
}
