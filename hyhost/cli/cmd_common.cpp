// cmd_common.cpp - options and inputs shared by render and thumbnail.
#include "cmd_common.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

#include "bundle_loader.h"
#include "commands.h"
#include "input_access.h"
#include "platform/Resources.h"
#include "platform/Sanitizers.h"

// Turns the shared command-line options into host settings, opens the plug-in, clip and trace they
// name, and gives failures one form of message. Settings are read first, and text from outside
// goes through Shown before it is printed. Functions that can fail either fill the caller's error
// string or print through Fail and hand back an exit status. OpenTrace and TraceWritten form a
// pair around the work, sharing one FILE pointer that is null when there is no trace. Fail may
// replace the status it is given, so callers that use its result must pass on what it returns.
const OptionSpec kAllowProtocolsOption{
    "allow-protocols", "LIST",
    "let the clip use these FFmpeg protocols: file (a playlist's local files), http,tcp..."};

// The names here must stay the same as the strings looked up by ReadHostSettings,
// ReadAllowedProtocols, LoadEntryOrComplain and OpenTrace, which find the options by text.
std::vector<OptionSpec> HostOptionRows() {
    return {
        {"start", "N", "first frame of the clip to render (default 0)"},
        {"frames", "N", "number of frames (default: to the clip's end)"},
        {"fade-in", "N", "fade-in length in frames, as the host's filter setting (default 0)"},
        {"fade-out", "N", "fade-out length in frames (default 0)"},
        {"proxy", nullptr,
         "a proxy render: small frames may come in low quality; the plug-in mixes no sound"},
        {"size", "WxH", "frame size of the render and its output (default: the clip's)"},
        {"sliders", "A,B,C",
         "the host's three slider values the plug-in is handed, 0 to 1 (default 0.5 each); "
         "they change no pixel: the effect's factors are its saved settings (zorprefs)"},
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
    // The fallback 0 lies below the least value accepted, 1, so a stored 0 means that --frames was
    // not given.
    const auto frames = o.Integer("frames", 0, 1, kMaxFrames, error);
    const auto fadeIn = o.Integer("fade-in", 0, 0, kMaxFrames, error);
    const auto fadeOut = o.Integer("fade-out", 0, 0, kMaxFrames, error);
    if (!start || !frames || !fadeIn || !fadeOut) return false;
    s.start = *start;
    s.frames = *frames;
    // Lossless, since kMaxFrames is the largest int32_t.
    s.fadeIn = int32_t(*fadeIn);
    s.fadeOut = int32_t(*fadeOut);
    s.proxy = o.Has("proxy");
    s.debug = o.Has("debug");
    // Size gives nothing both when the option is absent and when it is malformed; only the message
    // tells the two apart. The error string must therefore be empty on entry, or a missing --size
    // would count as a failure.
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
        // The trailing %c catches leftovers, so exactly three conversions must succeed:
        // "0.5,0.2,1" gives 3 and passes, "0.5,0.2" gives 2, and "0.5,0.2,1x" gives 4. The count
        // is tested first, so a, b and c are looked at only once all of them have been set.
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
    // Without the option the protocols already in input stay as they are, and that counts as
    // success.
    return !o.Has("allow-protocols") ||
           ParseProtocolList(o.Get("allow-protocols"), input.protocols, error);
}

HYPluginEntryProc LoadEntryOrComplain(const ParsedOptions& options, int& status) {
    const std::string path = options.Get("bundle", DefaultBundlePath());
    std::string error;
    HYPluginEntryProc entry = LoadPluginEntry(path, error);
    // The status is written on failure alone; on success the caller's value stands.
    if (!entry) status = Fail(error, kExitBadBundle);
    return entry;
}

std::unique_ptr<FrameSource> OpenInputOrComplain(const std::string& input,
                                                 const InputOptions& options, int& status) {
    if (input.empty()) return MakeDefaultClip();
    std::string error;
    std::unique_ptr<FrameSource> source = OpenVideoFile(input, options, error);
    if (!source) status = Fail(error, kExitBadInput);
    return source;
}

std::function<std::unique_ptr<FrameSource>()> Reopener(const std::string& input,
                                                       const InputOptions& options) {
    // Both arguments are captured by value, so the factory can outlive the caller's strings and be
    // called repeatedly. A failed reopening prints nothing and shows only as a null pointer.
    return [input, options]() -> std::unique_ptr<FrameSource> {
        if (input.empty()) return MakeDefaultClip();
        std::string ignored;
        return OpenVideoFile(input, options, ignored);
    };
}

namespace {

// Whether two names are one file: the same file where both exist, else the
// same path once made absolute (an output is often not made yet).
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Sees through links and differing spellings, but reports an error when the files do not
    // exist, which leads on to the comparison of paths: "out.ppm" and "./out.ppm" then come out
    // equal.
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
    const auto pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
    return !ec && pa == pb;
}

}  // namespace

bool OpenTrace(const ParsedOptions& options, FILE*& trace,
               const std::vector<std::string>& outputs) {
    // Cleared before anything can fail, so that TraceWritten has nothing to do when no trace was
    // opened.
    trace = nullptr;
    if (!options.Has("trace")) return true;
    const std::string path = options.Get("trace");
    if (path == "-") {
        trace = stderr;
        return true;
    }
    // This has to come before the fopen below, whose "w" mode would already have emptied the other
    // file.
    for (const std::string& output : outputs)
        if (sameFile(path, output)) {
            Fail("the trace file " + path + " is the output " + output +
                     "; choose another name for the trace",
                 kExitBadOutput);
            return false;
        }
    trace = std::fopen(path.c_str(), "w");
    if (!trace) {
        Fail("cannot write the trace to " + path + ": " + std::strerror(errno), kExitBadOutput);
        return false;
    }
    return true;
}

bool OutputNamesFit(const std::string& output, const std::vector<std::string>& names,
                    int64_t frames, std::string& error) {
    const std::string advice = "; a frame number such as %04d makes names that fit";
    // Fewer names than frames is taken to mean that the missing ones were too long to make.
    if (IsImageSequence(output) && int64_t(names.size()) < frames) {
        error = "-o " + output + ": the frame numbers make names too long to write" + advice;
        return false;
    }
    // FFmpeg cuts a frame number wider than it writes (%99999d), which gives
    // every frame one name.
    const std::vector<std::string> two = OutputFileNames(output, 2);
    if (IsImageSequence(output) && two.size() == 2 && two[0] == two[1]) {
        error = "-o " + output + ": a frame number that wide is cut off, so every frame would be " +
                std::filesystem::path(two[0]).filename().string() + advice;
        return false;
    }
    for (const std::string& name : names) {
        // The limit holds for the last path component alone and counts bytes, not characters; a
        // name of exactly NAME_MAX bytes still passes.
        const size_t length = std::filesystem::path(name).filename().string().size();
        if (length > NAME_MAX) {
            error = "-o " + output + " makes file names of " + std::to_string(length) +
                    " bytes, and a file name holds at most " + std::to_string(NAME_MAX) + advice;
            return false;
        }
    }
    return true;
}

bool TraceWritten(FILE*& trace) {
    if (!trace) return true;
    // A full disk or a device that takes nothing shows at the flush, or was
    // seen by a write before it.
    bool ok = std::fflush(trace) == 0 && !std::ferror(trace);
    const int flushError = errno;
    // Standard error stays open because Fail below still prints to it. A file is closed even when
    // its flush failed.
    if (trace != stderr && std::fclose(trace) != 0) ok = false;
    // A second call then finds no trace and returns true instead of closing the file twice.
    trace = nullptr;
    if (!ok)
        Fail(std::string("the trace could not be written: ") + std::strerror(flushError),
             kExitBadOutput);
    return ok;
}

std::string Shown(const std::string& text) { return platform::PrintableText(text, true); }

bool IsOutOfMemory(const std::string& message) {
    // The libraries say it in their own words: FFmpeg's ENOMEM, and EAGAIN
    // from a thread it could not start.
    return message.find("out of memory") != std::string::npos ||
           message.find(std::strerror(ENOMEM)) != std::string::npos ||
           message.find(std::strerror(EAGAIN)) != std::string::npos;
}

namespace {

// Whether the process is within reach of its address-space limit (ulimit -v).
// Libraries that fail for want of memory do not always say so (libx264 gives
// "Generic error in an external library"); near the limit, that is the cause.
bool nearMemoryLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long long pages = 0;
    const bool read = statm && std::fscanf(statm, "%llu", &pages) == 1;
    if (statm) std::fclose(statm);
    constexpr unsigned long long kReach = 128ull << 20;
    // The first field of statm is the mapped size in pages, the quantity RLIMIT_AS caps. With a
    // limit of 1 GiB and 4096-byte pages, the answer turns true above 229376 pages, which is 896
    // MiB.
    return read && pages * unsigned(::sysconf(_SC_PAGESIZE)) + kReach > limit.rlim_cur;
}

}  // namespace

// Near the address-space limit any message is reported as running out of memory, whatever status
// came in. On Linux with English messages, "x: Cannot allocate memory" prints as "out of memory:
// x: no memory left".
int Fail(const std::string& message, int status) {
    if (!IsOutOfMemory(message) && !nearMemoryLimit()) {
        std::fprintf(stderr, "hyhost: %s\n", Shown(message).c_str());
        return status;
    }
    std::string text = message;
    for (const auto& [said, meant] :
         {std::pair<std::string, std::string>{std::strerror(EAGAIN), "no memory to start a thread"},
          {std::strerror(ENOMEM), "no memory left"}})
        if (const size_t at = text.find(said); at != std::string::npos)
            text.replace(at, said.size(), meant);
    // A test for the prefix, so a message that already opens with these words does not get them
    // twice.
    if (text.rfind("out of memory", 0) != 0) text = "out of memory: " + text;
    std::fprintf(stderr, "hyhost: %s\n", Shown(text).c_str());
    return kExitOutOfMemory;
}

bool ContractKept(const ContractCheck& check, const std::string& after, bool debug) {
    const std::vector<std::string> breaches = check.Breaches(after, debug);
    for (const std::string& line : breaches) {
        // Recognised by the wording of the breach line, so the hint disappears if that wording
        // changes in ContractCheck.
        const bool unfreed = line.find(" unfreed after ") != std::string::npos;
        std::fprintf(stderr, "hyhost: %s%s\n", Shown(line).c_str(),
                     unfreed && !debug ? " (--debug lists them)" : "");
    }
    return breaches.empty();
}

void ExitAtOnce(int status) {
    // Under AddressSanitizer the long way runs its leak check.
    if (ZOR_ADDRESS_SANITIZER) return;
    // _exit skips the flushing of stdio buffers, destructors and atexit handlers, so buffered
    // output would be lost without this. As the function can also return, callers still need a
    // normal return path after it.
    std::fflush(nullptr);
    _exit(status);
}
