// cmd_common.cpp - options and inputs shared by render and thumbnail.
#include "cmd_common.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "bundle_loader.h"
#include "commands.h"
#include "input_access.h"
#include "platform/Sanitizers.h"

const OptionSpec kAllowProtocolsOption{
    "allow-protocols", "LIST",
    "let the clip use these FFmpeg protocols: file (a playlist's local files), http,tcp..."};

std::vector<OptionSpec> HostOptionRows() {
    return {
        {"start", "N", "first frame of the clip to render (default 0)"},
        {"frames", "N", "number of frames (default: to the clip's end)"},
        {"fade-in", "N", "fade-in length in frames, as the host's filter setting (default 0)"},
        {"fade-out", "N", "fade-out length in frames (default 0)"},
        {"proxy", nullptr,
         "a proxy render: small frames may come in low quality; the plug-in mixes no sound"},
        {"size", "WxH", "frame size of the render and its output (default: the clip's)"},
        {"sliders", "A,B,C", "the host sliders' values, 0 to 1 (default 0.5,0.5,0.5)"},
        {"allow-damaged", nullptr,
         "render a clip with damaged or missing frames instead of failing"},
        kAllowProtocolsOption,
        kBundleOption,
        {"trace", "FILE", "write one line per host callback to FILE ('-': standard error)"},
        {"debug", nullptr, "list every memory block the plug-in left behind"},
    };
}

bool ReadHostSettings(const ParsedOptions& o, HostSettings& s, std::string& error) {
    constexpr long long kMaxFrames = 0x7fffffff;
    const auto start = o.Integer("start", 0, 0, kMaxFrames, error);
    const auto frames = o.Integer("frames", 0, 1, kMaxFrames, error);
    const auto fadeIn = o.Integer("fade-in", 0, 0, kMaxFrames, error);
    const auto fadeOut = o.Integer("fade-out", 0, 0, kMaxFrames, error);
    if (!start || !frames || !fadeIn || !fadeOut) return false;
    s.start = *start;
    s.frames = *frames;
    s.fadeIn = int32_t(*fadeIn);
    s.fadeOut = int32_t(*fadeOut);
    s.proxy = o.Has("proxy");
    s.debug = o.Has("debug");
    if (auto size = o.Size("size", error)) {
        s.width = size->first;
        s.height = size->second;
    } else if (!error.empty()) {
        return false;
    }
    if (o.Has("sliders")) {
        const std::string text = o.Get("sliders");
        float a, b, c;
        char tail;
        // Written so that "nan" fails as well: no comparison holds for it.
        auto inRange = [](float v) { return v >= 0 && v <= 1; };
        if (std::sscanf(text.c_str(), "%f,%f,%f%c", &a, &b, &c, &tail) != 3 || !inRange(a) ||
            !inRange(b) || !inRange(c)) {
            error = "--sliders wants three numbers from 0 to 1, as 0.5,0.2,1, not '" + text + "'";
            return false;
        }
        s.sliders[0] = a;
        s.sliders[1] = b;
        s.sliders[2] = c;
    }
    s.input.allowDamaged = o.Has("allow-damaged");
    return ReadAllowedProtocols(o, s.input, error);
}

bool ReadAllowedProtocols(const ParsedOptions& o, InputOptions& input, std::string& error) {
    return !o.Has("allow-protocols") ||
           ParseProtocolList(o.Get("allow-protocols"), input.protocols, error);
}

HYPluginEntryProc LoadEntryOrComplain(const ParsedOptions& options) {
    const std::string path = options.Get("bundle", DefaultBundlePath());
    std::string error;
    HYPluginEntryProc entry = LoadPluginEntry(path, error);
    if (!entry) std::fprintf(stderr, "hyhost: %s\n", error.c_str());
    return entry;
}

std::unique_ptr<FrameSource> OpenInputOrComplain(const std::string& input,
                                                 const InputOptions& options) {
    if (input.empty()) return MakeDefaultClip();
    std::string error;
    std::unique_ptr<FrameSource> source = OpenVideoFile(input, options, error);
    if (!source) std::fprintf(stderr, "hyhost: %s\n", error.c_str());
    return source;
}

std::function<std::unique_ptr<FrameSource>()> Reopener(const std::string& input,
                                                       const InputOptions& options) {
    return [input, options]() -> std::unique_ptr<FrameSource> {
        if (input.empty()) return MakeDefaultClip();
        std::string ignored;
        return OpenVideoFile(input, options, ignored);
    };
}

bool OpenTrace(const ParsedOptions& options, FILE*& trace) {
    trace = nullptr;
    if (!options.Has("trace")) return true;
    const std::string path = options.Get("trace");
    if (path == "-") {
        trace = stderr;
        return true;
    }
    trace = std::fopen(path.c_str(), "w");
    if (!trace) {
        std::fprintf(stderr, "hyhost: cannot write the trace to %s\n", path.c_str());
        return false;
    }
    return true;
}

bool ContractKept(const ContractCheck& check, const std::string& after, bool debug) {
    const std::vector<std::string> breaches = check.Breaches(after, debug);
    for (const std::string& line : breaches) {
        const bool unfreed = line.find(" unfreed after ") != std::string::npos;
        std::fprintf(stderr, "hyhost: %s%s\n", line.c_str(),
                     unfreed && !debug ? " (--debug lists them)" : "");
    }
    return breaches.empty();
}

void ExitAtOnce(int status) {
    // Under AddressSanitizer the long way runs its leak check.
    if (ZOR_ADDRESS_SANITIZER) return;
    std::fflush(nullptr);
    _exit(status);
}
