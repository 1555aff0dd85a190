// cmd_info.cpp - hyhost info: the plug-in's description, and a clip as
// hyhost reads it.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bundle_loader.h"
#include "cmd_common.h"
#include "commands.h"
#include "effect/DataHandling.h"
#include "host_session.h"
#include "prefs/prefsloader.h"

namespace {

const CommandSpec kInfoSpec{
    "info",
    "[INPUT] [OPTIONS]",
    "Loads the plug-in and prints hyhost's version, the bundle's path, the\n"
    "plug-in's description (type, flags, the three host sliders with their\n"
    "captions, the custom button's title, the group) and the settings a render\n"
    "would use: the effect's factors, its rectangle and the video format.\n"
    "With an INPUT it first prints the clip as a render reads it: its size,\n"
    "its frames (numbered from 0 at its constant rate, as --start, --frames\n"
    "and --range count them), the rate and whether it has sound.",
    {kAllowProtocolsOption, kBundleOption, kHelpOption}};

const char* typeName(int32_t type) { return type == kPluginFilterType ? "filter" : "unknown"; }

// hyhost's names for the description's flags; the plug-in only sets them.
std::string flagNames(uint32_t flags) {
    static const struct {
        uint32_t bit;
        const char* name;
    } kNames[] = {
        {0x0080, "filter"}, {0x0100, "video"}, {0x0200, "custom button"}, {0x1000, "host sliders"}};
    std::string text;
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(flags & bit)) continue;
        const char* name = nullptr;
        for (const auto& n : kNames)
            if (n.bit == bit) name = n.name;
        char part[48];
        std::snprintf(part, sizeof part, "%s%s (0x%04x)", text.empty() ? "" : ", ",
                      name ? name : "unnamed", unsigned(bit));
        text += part;
    }
    return text.empty() ? "none" : text;
}

std::string readableBytes(int64_t bytes) {
    char text[64];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%lld bytes", (long long)bytes);
    else if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.1f KiB (%lld bytes)", double(bytes) / 1024,
                      (long long)bytes);
    else
        std::snprintf(text, sizeof text, "%.1f MiB (%lld bytes)", double(bytes) / (1024 * 1024),
                      (long long)bytes);
    return text;
}

const char* formatName(int16_t mediaType) {
    switch (mediaType) {
        case cMediaNTSC: return "NTSC (720x480 window)";
        case cMediaPAL: return "PAL (720x576 window)";
        case cMediaHD: return "HD (960x540 window)";
        default: return "unknown";
    }
}

// The plug-in's saved settings, read as the plug-in reads them at its start.
void printSettings() {
    FSSpec spec{};
    pluginDataRec c{};
    ResetConfig(&c, true);
    const OSErr found = PrefsFileSpec(&spec);
    std::string from;
    if (found == noErr && ReadConfigFrom(spec, &c))
        from = FSSpecPath(spec);
    else if (found == noErr || found == fnfErr)
        from = "the plug-in's defaults: nothing readable saved at " + FSSpecPath(spec);
    else
        from = "the plug-in's defaults: there is no Preferences folder";
    std::printf("settings: %s\n", Shown(from).c_str());
    std::printf("  factors:   cyan %d%%, magenta %d%%, yellow %d%%\n",
                int(SliderFactorPercent(c, 1)), int(SliderFactorPercent(c, 2)),
                int(SliderFactorPercent(c, 3)));
    std::printf("  rectangle: left %g, right %g, top %g, bottom %g of the frame\n", c.startRel.left,
                c.startRel.right, c.startRel.top, c.startRel.bottom);
    std::printf("  format:    %s\n", formatName(c.mediaType));
}

}  // namespace

int RunInfo(int argc, char** argv) {
    ParsedOptions options;
    if (auto done = ParseCommandLine(kInfoSpec, argc, argv, options, 1, false)) return *done;
    int status = kExitOK;
    if (!options.Positional().empty()) {
        InputOptions input;
        std::string error;
        if (!ReadAllowedProtocols(options, input, error)) return UsageError(kInfoSpec, error);
        std::unique_ptr<FrameSource> clip =
            OpenInputOrComplain(options.Positional()[0], input, status);
        if (!clip) return status;
        const ClipInfo& c = clip->Info();
        std::printf("clip:    %s\n", Shown(c.name).c_str());
        std::printf("size:    %dx%d\n", c.width, c.height);
        std::printf("frames:  %lld\n", (long long)c.frameCount);
        std::printf("rate:    %d/%d (%.3f fps)\n", c.frameRate.num, c.frameRate.den,
                    c.frameRate.Value());
        std::printf("sound:   %s\n", c.hasAudio ? "yes" : "no");
    }
    HYPluginEntryProc entry = LoadEntryOrComplain(options, status);
    if (!entry) return status;
    std::error_code ec;
    const std::string bundle = options.Get("bundle", DefaultBundlePath());
    const std::filesystem::path shownBundle = std::filesystem::absolute(bundle, ec);
    std::printf("hyhost:  %s\n", ZOR_VERSION);
    std::printf("bundle:  %s\n",
                Shown(ec ? bundle : shownBundle.lexically_normal().string()).c_str());

    HostSession session(entry, nullptr);
    const int32_t result = session.Call(kPlugGetInfo);
    if (result != kPluginOK) {
        std::fprintf(stderr, "hyhost: the plug-in refused to describe itself (result %d)\n",
                     int(result));
        return kExitPluginFailed;
    }
    const HYPluginGetInfo& i = session.info;
    const HY2PluginGetInfo& i2 = session.info2;
    std::printf("type:    %s (%d)\n", typeName(i.pluginType), int(i.pluginType));
    std::printf("flags:   %s\n", flagNames(i.pluginFlags).c_str());
    std::printf("group:   %s\n",
                Shown(std::string(i2.group, strnlen(i2.group, sizeof i2.group))).c_str());
    std::printf(
        "button:  %s\n",
        Shown(std::string(session.info3.buttonTitle,
                          strnlen(session.info3.buttonTitle, sizeof session.info3.buttonTitle)))
            .c_str());
    std::printf("memory:  %s\n", readableBytes(i2.baseMemoryNeeded).c_str());
    for (int n = 0; n < 3; ++n) {
        const HYPluginFilterSliderInfo& s = i2.filterSliders[n];
        auto text = [](const char* field) {
            return Shown(std::string(field, strnlen(field, 128)));
        };
        std::printf("slider %d: %s  [%s .. %s]  default %.2f\n", n + 1, text(s.label).c_str(),
                    text(s.minLabel).c_str(), text(s.maxLabel).c_str(), double(s.defaultValue));
    }
    printSettings();
    return kExitOK;
}
