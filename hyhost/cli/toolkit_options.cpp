// toolkit_options.cpp - reading --ui, --script and --screenshots.
#include "toolkit_options.h"

#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "platform/Resources.h"

// Supplies the option rows for --ui, --script and --screenshots, and turns the parsed values into
// a ToolkitBackendOptions. The checks run from the cheapest to the one that touches the disk, so a
// command line refused earlier leaves no new folder behind. An empty result means go on; a number
// is an exit status whose message is already printed.
std::vector<OptionSpec> ToolkitOptionRows() {
    return {
        {"ui", "headless|window", "real windows (the default where $DISPLAY is set) or headless"},
        {"script", "FILE", "input steps to play (docs/toolkit.md); needed headless"},
        {"screenshots", "DIR", "where the script's screenshot steps write PNG files"}};
}

std::optional<int> ReadToolkitOptions(const CommandSpec& spec, const ParsedOptions& options,
                                      ToolkitBackendOptions& backend) {
    // backend is filled in as the checks go, so it may hold refused values when a status comes
    // back.
    backend.ui = options.Get("ui", DefaultToolkitUI());
    if (backend.ui != "headless" && backend.ui != "window")
        return UsageError(spec, "--ui wants headless or window, not '" +
                                    platform::PrintableText(backend.ui, true) + "'");
    backend.scriptPath = options.Get("script");
    backend.screenshotDir = options.Get("screenshots");
    // Headless may come from the default, so Has("ui") picks the message: without --ui it explains
    // the lack of a display.
    if (backend.ui == "headless" && backend.scriptPath.empty())
        return UsageError(spec, options.Has("ui")
                                    ? "the headless backend needs --script FILE"
                                    : "there is no display: give --script FILE to run "
                                      "headless, or run under one (xvfb-run)");
    if (!backend.scriptPath.empty() && !std::filesystem::is_regular_file(backend.scriptPath)) {
        std::fprintf(stderr, "hyhost %s: cannot read the script %s\n", spec.name,
                     platform::PrintableText(backend.scriptPath, true).c_str());
        return kExitBadInput;
    }
    if (!backend.screenshotDir.empty()) {
        // A folder that already exists leaves ec clear, so a second run into it passes.
        std::error_code ec;
        std::filesystem::create_directories(backend.screenshotDir, ec);
        if (ec) {
            std::fprintf(stderr, "hyhost %s: cannot make %s: %s\n", spec.name,
                         platform::PrintableText(backend.screenshotDir, true).c_str(),
                         ec.message().c_str());
            return kExitBadOutput;
        }
    }
    return std::nullopt;
}
