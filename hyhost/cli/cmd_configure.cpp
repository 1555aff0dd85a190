// cmd_configure.cpp - hyhost configure: presses the plug-in's custom button
// on a clip, as a host does once its user has picked the filter, and serves
// the settings window the frames it asks for.
//
// The order is a host's: the description, the placeholder frame for the
// filter pane (which tells the plug-in the clip's length, so that the
// window's scrubber covers it), then the click. The window's modal loop runs
// inside the click; every frame it asks for is read from the clip at the
// size it asks for, seeking where the order is not the clip's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cmd_common.h"
#include "commands.h"
#include "frame_supplier.h"
#include "host_session.h"
#include "output_guard.h"
#include "platform/Backend.h"
#include "platform/Files.h"
#include "toolkit_options.h"

namespace {

CommandSpec configureSpec() {
    CommandSpec spec{
        "configure",
        "[CLIP] [OPTIONS]",
        "Presses the plug-in's custom button on CLIP (a video file or an image sequence;\n"
        "without one, the built-in default clip) and runs the settings window it opens,\n"
        "in real windows where a display is present. The window's scrubber covers the\n"
        "clip from the --at frame to its end; every frame it shows is decoded from the\n"
        "clip. OK in the window saves the settings for the next 'hyhost render';\n"
        "Cancel writes nothing.",
        {{"at", "FRAME", "the frame the window opens on (default 0, the clip's first)"},
         kAllowProtocolsOption,
         kBundleOption,
         {"trace", "FILE", "write one line per host callback to FILE ('-': standard error)"},
         {"debug", nullptr, "list every memory block the plug-in left behind"},
         kHelpOption}};
    const std::vector<OptionSpec> toolkit = ToolkitOptionRows();
    spec.options.insert(spec.options.begin() + 1, toolkit.begin(), toolkit.end());
    return spec;
}

// OK saves into the Preferences folder, which nothing creates: without it
// the window would look as if it saved. Said before the window opens.
void warnWithoutPreferencesFolder() {
    std::string source;
    const std::string folder = platform::PreferencesFolderPath(&source);
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return;
    if (folder.empty())
        std::fprintf(
            stderr,
            "hyhost: neither XDG_CONFIG_HOME nor HOME names a Preferences folder, so OK in the "
            "window cannot save the settings\n");
    else
        std::fprintf(stderr,
                     "hyhost: the Preferences folder %s (from %s) does not exist, so OK in the "
                     "window cannot "
                     "save the settings; make it first (mkdir -p %s)\n",
                     Shown(folder).c_str(), source.c_str(), Shown(folder).c_str());
}

// The description and the placeholder frame, as a host asks for them when
// its user picks the filter; the placeholder's render is what tells the
// plug-in where the clip starts and how many frames it has.
int primePlugin(HostSession& session, int32_t atFrame) {
    if (session.Call(kPlugGetInfo) != kPluginOK) {
        std::fprintf(stderr, "hyhost: the plug-in refused to describe itself\n");
        return kExitPluginFailed;
    }
    session.info.bestThumbOffset = atFrame;
    const int32_t result = session.Call(kPlugFilePlaceHolder);
    if (result != kPluginOK) {
        std::fprintf(stderr, "hyhost: the plug-in could not make its placeholder (result %d)\n",
                     int(result));
        return kExitPluginFailed;
    }
    if (!session.FrameError().empty()) {
        return Fail(session.FrameError(), kExitBadInput);
    }
    return kExitOK;
}

}  // namespace

int RunConfigure(int argc, char** argv) {
    const CommandSpec spec = configureSpec();
    ParsedOptions options;
    if (auto done = ParseCommandLine(spec, argc, argv, options, 1, false)) return *done;
    std::string error;
    const auto at = options.Integer("at", 0, 0, 0x7fffffff, error);
    if (!at) return UsageError(spec, error);
    InputOptions inputOptions;
    if (!ReadAllowedProtocols(options, inputOptions, error)) return UsageError(spec, error);
    ToolkitBackendOptions backend;
    if (auto done = ReadToolkitOptions(spec, options, backend)) return *done;

    const std::string input = options.Positional().empty() ? "" : options.Positional()[0];
    int status = kExitOK;
    std::unique_ptr<FrameSource> source = OpenInputOrComplain(input, inputOptions, status);
    if (!source) return status;
    const ClipInfo& clip = source->Info();
    if (*at >= clip.frameCount) {
        std::fprintf(stderr, "hyhost: --at %lld is outside %s, which has frames 0 to %lld\n",
                     (long long)*at, Shown(clip.name).c_str(), (long long)clip.frameCount - 1);
        return kExitBadInput;
    }
    // The trace is the one file configure writes: never over its own clip.
    if (!CheckOutputTargets(input, {}, options.Get("trace"))) return kExitBadOutput;
    HYPluginEntryProc entry = LoadEntryOrComplain(options, status);
    if (!entry) return status;
    FILE* trace = nullptr;
    if (!OpenTrace(options, trace)) return kExitBadOutput;

    // Frames come one at a time in the window's order; the reader seeks
    // for any frame that is not the next one.
    FrameSupplier frames(*source, nullptr);
    HostSession session(entry, &frames);
    session.trace = trace;
    // The host hands the plug-in the clip from the --at frame on: the window
    // opens there and its scrubber reaches the clip's last frame.
    const auto at32 = int32_t(*at);
    session.params.startFrame = 0;
    session.params.frameCount = int32_t(clip.frameCount - *at);
    session.params.frameRect = Rect{0, 0, int16_t(clip.height), int16_t(clip.width)};
    session.info2.selectedFrames = session.params.frameCount;
    GWorldPtr pane = NewFrameImage(clip.width, clip.height);
    if (!pane)
        return Fail("out of memory for a " + std::to_string(clip.width) + "x" +
                        std::to_string(clip.height) + " frame",
                    kExitOutOfMemory);
    session.params.frame = pane;
    session.StartOutputSound(0);

    warnWithoutPreferencesFolder();
    status = primePlugin(session, at32);
    if (status == kExitOK && !StartToolkitBackend(backend, &error))
        status = Fail(error, kExitBadInput);
    if (status == kExitOK) {
        const ContractCheck contract(session);
        std::fprintf(stderr, "hyhost: settings window on frames %d to %lld of %s (%s backend)\n",
                     int(at32), (long long)clip.frameCount - 1, Shown(clip.name).c_str(),
                     ToolkitBackendName());
        session.params.renderFrame = at32;
        session.forgetReleasedImages = true;
        const int32_t result = session.Call(kPlugCustomButtonClick);
        session.forgetReleasedImages = false;
        StopToolkitBackend();
        if (result == kPluginFailed) {
            std::fprintf(stderr,
                         "hyhost: the settings were not saved (the plug-in's alert says why)\n");
            status = kExitPluginFailed;
        } else if (result != kPluginOK) {
            std::fprintf(stderr, "hyhost: the plug-in's button failed (result %d)\n", int(result));
            status = kExitPluginFailed;
        } else if (!session.FrameError().empty()) {
            status = Fail(session.FrameError(), kExitBadInput);
        }
        if (!ContractKept(contract, "its button", options.Has("debug")) && status == kExitOK)
            status = kExitContract;
        if (status == kExitOK) std::fprintf(stderr, "hyhost: the settings window closed\n");
    }
    session.params.frame = nullptr;
    DisposeGWorld(pane);
    if (!TraceWritten(trace) && status == kExitOK) status = kExitBadOutput;
    return status;
}
