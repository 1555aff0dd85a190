// cmd_info.cpp - hyhost info: the plug-in's description, and a clip as
// hyhost reads it.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bundle_loader.h"
#include "cmd_common.h"
#include "commands.h"
#include "host_session.h"
#include "job_settings.h"
#include "output_metadata.h"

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
    "and --range count them), the rate and whether it has sound, and, for a\n"
    "render or thumbnail of hyhost's, the settings it was made with.",
    {kAllowProtocolsOption, kSettingsOption, kBundleOption, kHelpOption}};

const char* typeName(int32_t type) { return type == kPluginFilterType ? "filter" : "unknown"; }

// hyhost's names for the description's flags; the plug-in only sets them.
std::string flagNames(uint32_t flags) {
    // Bits outside this table are still printed, as "unnamed" with their value, so nothing the
    // plug-in sets is hidden.
    static const struct {
        uint32_t bit;
        const char* name;
    } kNames[] = {
        {0x0080, "filter"}, {0x0100, "video"}, {0x0200, "custom button"}, {0x1000, "host sliders"}};
    std::string text;
    // Walks the 32 bits from the lowest up; shifting the top bit out leaves 0, which ends the
    // loop. Flags of 0x0180 give "filter (0x0080), video (0x0100)".
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(flags & bit)) continue;
        const char* name = nullptr;
        for (const auto& n : kNames)
            if (n.bit == bit) name = n.name;
        // Room for the longest piece: a separator, "custom button" and its value take 24
        // characters, and an unnamed top bit 22.
        char part[48];
        std::snprintf(part, sizeof part, "%s%s (0x%04x)", text.empty() ? "" : ", ",
                      name ? name : "unnamed", unsigned(bit));
        text += part;
    }
    return text.empty() ? "none" : text;
}

// The exact count stays beside the rounded one, so 1536 prints as "1.5 KiB (1536 bytes)". Below
// 1024 there is no rounding, and MiB is the largest unit: 3 GiB prints as 3072.0 MiB.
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

// The plug-in's settings, read as the plug-in reads them at its start.
void printSettings(const JobSettings& settings) {
    std::string from;
    // One call yields both the settings and the text that says where they come from.
    const pluginDataRec c = settings.InEffect(&from);
    std::printf("settings: %s\n", Shown(from).c_str());
    for (const std::string& line : SettingsLines(c)) std::printf("  %s\n", line.c_str());
}

// The settings a file of hyhost's was made with, where it records them.
void printRecordedSettings(const std::string& path) {
    std::string record;
    // A clip without a record is an ordinary case, so it prints nothing and raises no error.
    if (!ReadSettingsRecord(path, record)) return;
    std::printf("made with: the settings recorded in %s\n", Shown(path).c_str());
    // The record's text comes out of the clip's file, so each line goes through Shown like the
    // path does; the lines made from the plug-in's settings are printed directly.
    for (const std::string& line : RecordLines(record)) std::printf("  %s\n", Shown(line).c_str());
}

}  // namespace

// Prints in stages. Settings that cannot be opened stop it before any output, while the clip's
// lines are already out when the bundle turns out not to load. The plug-in's description and the
// settings follow last.
int RunInfo(int argc, char** argv) {
    ParsedOptions options;
    if (auto done = ParseCommandLine(kInfoSpec, argc, argv, options, 1, false)) return *done;
    int status = kExitOK;
    // Opened before the plug-in is loaded and kept until the end, where printSettings reads from
    // it.
    JobSettings settings;
    std::string settingsError;
    if (!settings.Open(options, settingsError)) return Fail(settingsError, kExitBadInput);
    if (!options.Positional().empty()) {
        InputOptions input;
        std::string error;
        if (!ReadAllowedProtocols(options, input, error)) return UsageError(kInfoSpec, error);
        // On failure the helper has already complained and put the exit status into status, so the
        // null result needs no message here. Loading the entry below follows the same pattern.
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
        // Takes the path as typed, since the record is read from the file itself and not from the
        // opened clip.
        printRecordedSettings(options.Positional()[0]);
    }
    HYPluginEntryProc entry = LoadEntryOrComplain(options, status);
    if (!entry) return status;
    std::error_code ec;
    const std::string bundle = options.Get("bundle", DefaultBundlePath());
    // The form with an error code does not throw. When it fails, the path is shown as given
    // instead of in its absolute, normalised form.
    const std::filesystem::path shownBundle = std::filesystem::absolute(bundle, ec);
    std::printf("hyhost:  %s\n", ZOR_VERSION);
    std::printf("bundle:  %s\n",
                Shown(ec ? bundle : shownBundle.lexically_normal().string()).c_str());

    // No frame supplier is needed, because describing itself is the one call made to the plug-in
    // here.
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
    // The plug-in fills a fixed array that may hold no terminator, so the length is bounded by the
    // array's size. The button title below is read in the same way.
    std::printf("group:   %s\n",
                Shown(std::string(i2.group, strnlen(i2.group, sizeof i2.group))).c_str());
    std::printf(
        "button:  %s\n",
        Shown(std::string(session.info3.buttonTitle,
                          strnlen(session.info3.buttonTitle, sizeof session.info3.buttonTitle)))
            .c_str());
    std::printf("memory:  %s\n", readableBytes(i2.baseMemoryNeeded).c_str());
    // The sliders are stored from 0 and shown from 1, so filterSliders[0] prints as "slider 1".
    for (int n = 0; n < 3; ++n) {
        const HYPluginFilterSliderInfo& s = i2.filterSliders[n];
        // The array's size is lost once the field arrives as a pointer, so the bound is written
        // out as 128 characters.
        auto text = [](const char* field) {
            return Shown(std::string(field, strnlen(field, 128)));
        };
        std::printf("slider %d: %s  [%s .. %s]  default %.2f\n", n + 1, text(s.label).c_str(),
                    text(s.minLabel).c_str(), text(s.maxLabel).c_str(), double(s.defaultValue));
    }
    printSettings(settings);
    return kExitOK;
}
