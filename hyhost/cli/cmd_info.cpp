// cmd_info.cpp - hyhost info: the plug-in's description, and a clip as
// hyhost reads it.
#include <cstdio>

#include "cmd_common.h"
#include "commands.h"
#include "host_session.h"

namespace {

const CommandSpec kInfoSpec{
    "info",
    "[INPUT] [OPTIONS]",
    "Loads the plug-in and prints its description: type, flags, the three\n"
    "sliders with their captions, the custom button's title and the group.\n"
    "With an INPUT it first prints the clip as a render reads it: its size,\n"
    "its frames (numbered from 0 at its constant rate, as --start, --frames\n"
    "and --range count them), the rate and whether it has sound.",
    {kAllowProtocolsOption, kBundleOption, kHelpOption}};

const char* typeName(int32_t type) { return type == kPluginFilterType ? "filter" : "unknown"; }

}  // namespace

int RunInfo(int argc, char** argv) {
    ParsedOptions options;
    if (auto done = ParseCommandLine(kInfoSpec, argc, argv, options, 1, false)) return *done;
    if (!options.Positional().empty()) {
        InputOptions input;
        std::string error;
        if (!ReadAllowedProtocols(options, input, error)) return UsageError(kInfoSpec, error);
        std::unique_ptr<FrameSource> clip = OpenInputOrComplain(options.Positional()[0], input);
        if (!clip) return kExitBadInput;
        const ClipInfo& c = clip->Info();
        std::printf("clip:    %s\n", c.name.c_str());
        std::printf("size:    %dx%d\n", c.width, c.height);
        std::printf("frames:  %lld\n", (long long)c.frameCount);
        std::printf("rate:    %d/%d (%.3f fps)\n", c.frameRate.num, c.frameRate.den,
                    c.frameRate.Value());
        std::printf("sound:   %s\n", c.hasAudio ? "yes" : "no");
    }
    HYPluginEntryProc entry = LoadEntryOrComplain(options);
    if (!entry) return kExitBadBundle;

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
    std::printf("flags:   0x%04x\n", unsigned(i.pluginFlags));
    std::printf("group:   %.128s\n", i2.group);
    std::printf("button:  %.32s\n", session.info3.buttonTitle);
    std::printf("memory:  %d bytes\n", int(i2.baseMemoryNeeded));
    for (int n = 0; n < 3; ++n) {
        const HYPluginFilterSliderInfo& s = i2.filterSliders[n];
        std::printf("slider %d: %.128s  [%.128s .. %.128s]  default %.2f\n", n + 1, s.label,
                    s.minLabel, s.maxLabel, double(s.defaultValue));
    }
    return kExitOK;
}
