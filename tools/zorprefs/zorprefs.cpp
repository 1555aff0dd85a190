// zorprefs - shows and sets the plug-in's saved settings from the command
// line, through the plug-in's own preferences module.
//
//   zorprefs show  [--file PATH]
//   zorprefs set   [--file PATH] [--slider N=VALUE]... [--rect L,R,T,B]
//                  [--format ntsc|pal|hd] [--keep-props on|off]
//   zorprefs reset [--file PATH]
//   zorprefs export FILE [--file PATH]
//   zorprefs import FILE [--file PATH]
//
// Without --file it uses the preferences file the plug-in uses, in the
// Preferences folder ($XDG_CONFIG_HOME, else $HOME/.config).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "effect/DataHandling.h"
#include "platform/Resources.h"
#include "prefs/prefsloader.h"

namespace {

const char* const kUsage =
    "usage: zorprefs show  [--file PATH]\n"
    "       zorprefs set   [--file PATH] [--slider N=VALUE]... [--rect L,R,T,B]\n"
    "                      [--format ntsc|pal|hd] [--keep-props on|off]\n"
    "       zorprefs reset [--file PATH]\n"
    "       zorprefs export FILE [--file PATH]\n"
    "       zorprefs import FILE [--file PATH]\n"
    "\n"
    "Shows or changes the settings the Zorvane plug-in loads when a host starts it.\n"
    "  --file PATH         a preferences file other than the plug-in's own\n"
    "                      ($XDG_CONFIG_HOME/kelzo-Prefs, else ~/.config/kelzo-Prefs)\n"
    "  --slider N=VALUE    slider N (1 cyan, 2 magenta, 3 yellow) to VALUE, 0 to 100\n"
    "  --rect L,R,T,B      the effect rectangle as fractions of the frame:\n"
    "                      left, right, top, bottom (0,1,0,1 is the whole frame)\n"
    "  --format F          the settings window's video format: ntsc, pal or hd\n"
    "  --keep-props on|off\n"
    "                      keep the rectangle's proportions while resizing it\n"
    "reset writes the plug-in's default settings; export writes the settings in effect\n"
    "into FILE, a settings file of its own for hyhost render --settings FILE; import\n"
    "reads the settings of FILE and saves them. zorprefs --version prints the version.\n";

// What the command line asked to change, and nothing else. An empty optional means the option was
// not given, so the stored value stays; this is how keepProps tells "off" from "not mentioned".
// The sliders stay in the order given.
struct Changes {
    std::vector<std::pair<int, int16_t>> sliders;
    std::optional<relRect> rect;
    std::optional<int16_t> mediaType;
    std::optional<Boolean> keepProps;
};

// Names and values from the command line and the environment, as they may
// reach a terminal: control bytes escaped.
std::string shown(const std::string& text) { return platform::PrintableText(text, true); }

[[noreturn]] void usageError(const std::string& what) {
    std::fprintf(stderr, "zorprefs: %s\n(zorprefs --help tells more)\n", shown(what).c_str());
    std::exit(2);
}

// Accepts a text only when strtol used all of it: "12x" fails because end stops at the x, and an
// empty text is refused by itself. On failure out may still have been written, so callers must go
// by the result.
bool parseLong(const std::string& text, long& out) {
    char* end = nullptr;
    // strtol sets errno when the number is out of range but does not clear it on success, so an
    // old error would otherwise count against a good number.
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == 0 && errno == 0;
}

void parseSlider(const std::string& text, Changes& changes) {
    const size_t eq = text.find('=');
    long slot = 0, value = 0;
    if (eq == std::string::npos || !parseLong(text.substr(0, eq), slot) ||
        !parseLong(text.substr(eq + 1), value))
        usageError("--slider wants N=VALUE, like 1=80, not \"" + text + "\"");
    if (slot < 1 || slot > 3)
        usageError("there are sliders 1, 2 and 3, not " + std::to_string(slot));
    if (value < 0 || value > 100)
        usageError("a slider goes from 0 to 100, not " + std::to_string(value));
    changes.sliders.emplace_back(int(slot), int16_t(value));
}

// Splits at the commas and turns each part into a number. "0,1,,1" is refused for its empty part,
// while an empty text has no parts at all and is caught by the count.
void parseRect(const std::string& text, Changes& changes) {
    std::vector<double> v;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        char* end = nullptr;
        const double d = std::strtod(part.c_str(), &end);
        // strtod also reads "inf" and "nan" as numbers, which is why the value must be finite as
        // well as fully used up.
        if (part.empty() || *end || !std::isfinite(d))
            usageError("--rect wants four numbers, not \"" + part + "\"");
        v.push_back(d);
    }
    if (v.size() != 4) usageError("--rect wants four fractions: left,right,top,bottom");
    if (!(v[0] < v[1]) || !(v[2] < v[3]))
        usageError("the rectangle needs left < right and top < bottom");
    // The option's order, left, right, top, bottom, is also the order of relRect's fields, so the
    // numbers go over unchanged.
    changes.rect = relRect{v[0], v[1], v[2], v[3]};
}

// The value may come from a file and be none of the three. show prints the raw number beside the
// name, so "unknown" still tells what was stored.
const char* formatName(int16_t mediaType) {
    switch (mediaType) {
        case cMediaNTSC: return "NTSC";
        case cMediaPAL: return "PAL";
        case cMediaHD: return "HD";
        default: return "unknown";
    }
}

void show(const pluginDataRec& c) {
    // The empty first name lets the slider numbers 1 to 3 index the table directly.
    static const char* const kSliderNames[] = {"", "cyan", "magenta", "yellow"};
    // The padding fills each name up to nine characters so the values line up: cyan gets 5 spaces,
    // magenta 2 and yellow 3. A name longer than nine would break this.
    for (int n = 1; n <= 3; ++n)
        std::printf("  slider %d (%s):%*s%d (factor %.2f)\n", n, kSliderNames[n],
                    int(9 - std::string(kSliderNames[n]).size()), "", c.sliders[n],
                    SliderFactorPercent(c, n) / 100.0);
    std::printf("  effect rectangle:    left %g, right %g, top %g, bottom %g\n", c.startRel.left,
                c.startRel.right, c.startRel.top, c.startRel.bottom);
    std::printf("  video format:        %s (%d)\n", formatName(c.mediaType), c.mediaType);
    std::printf("  keep proportions:    %s\n", c.keepProps ? "on" : "off");
    // The colour parts have 16 bits each; the shift keeps the upper eight, so 0xFFFF prints as FF.
    std::printf("  rectangle outline:   #%02X%02X%02X\n", c.frameStartColor.red >> 8,
                c.frameStartColor.green >> 8, c.frameStartColor.blue >> 8);
}

// Whether the file opens as a resource file at all.
bool isResourceFile(const FSSpec& spec) {
    // Opened for reading only, as this is just a test, and closed again at once when it succeeds.
    const int16_t refNum = FSpOpenResFile(&spec, fsRdPerm);
    if (refNum < 0 || ResError() != noErr) return false;
    CloseResFile(refNum);
    return true;
}

// Why the settings file cannot be a settings file: a directory, or a file
// this user may not read. "" when it may well be one.
std::string notAFileText(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "";
    if (S_ISDIR(st.st_mode)) return path + " is a folder, not a preferences file";
    if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
    if (::access(path.c_str(), R_OK) != 0)
        return path + " cannot be read (" + std::strerror(errno) + ")";
    return "";
}

// Which folder is missing, and what sent us there.
std::string missingFolderText() {
    std::string source;
    const std::string folder = platform::PreferencesFolderPath(&source);
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (folder.empty())
        return "there is no Preferences folder: neither XDG_CONFIG_HOME nor HOME is an absolute "
               "path; set one of them";
    if (source == "XDG_CONFIG_HOME")
        return "the Preferences folder " + folder +
               " (from XDG_CONFIG_HOME) does not exist; make it, or set XDG_CONFIG_HOME to a "
               "folder that does";
    std::string text = "the Preferences folder " + folder + " does not exist; make it";
    if (xdg && *xdg)
        text += std::string(" (XDG_CONFIG_HOME=") + xdg +
                " is not an absolute path, so it is not used)";
    else
        text += ", or set XDG_CONFIG_HOME to a folder that exists";
    return text;
}

// export and import: reads the settings from where they come (the user's
// for export, FILE for import) into config, and leaves spec naming the file
// to write. False with a message when there is nothing to read.
bool moveSettings(const std::string& command, const std::string& settingsFile, FSSpec& spec,
                  OSErr& specResult, pluginDataRec& config) {
    FSSpec other{};
    const OSErr otherResult = FSPathMakeFSSpec(settingsFile, &other);
    if (otherResult != noErr && otherResult != fnfErr) {
        std::fprintf(stderr, "zorprefs: %s: no such folder, or not a file name\n",
                     shown(settingsFile).c_str());
        return false;
    }
    const bool exporting = command == "export";
    const FSSpec& from = exporting ? spec : other;
    const OSErr fromResult = exporting ? specResult : otherResult;
    if (!exporting && (fromResult == fnfErr || !ReadConfigFrom(from, &config))) {
        const std::string notFile = notAFileText(FSSpecPath(from));
        std::fprintf(stderr, "zorprefs: %s; nothing was imported\n",
                     shown(!notFile.empty()       ? notFile
                           : fromResult == fnfErr ? settingsFile + " does not exist"
                                                  : settingsFile + " holds no settings this "
                                                                   "plug-in reads")
                         .c_str());
        return false;
    }
    // The plug-in's defaults are what it runs with when nothing is saved.
    if (exporting && (fromResult != noErr || !ReadConfigFrom(from, &config)))
        std::printf("no saved settings at %s; exporting the plug-in's defaults\n",
                    shown(FSSpecPath(from)).c_str());
    if (exporting) {
        spec = other;
        specResult = otherResult;
    }
    return true;
}

// Lays the requested changes over settings that are already filled in. The sliders are set in
// command-line order, so the last one wins: 1=10 followed by 1=80 leaves 80. For reset there are
// no changes and this does nothing.
void apply(const Changes& changes, pluginDataRec& c) {
    for (const auto& [slot, value] : changes.sliders) c.sliders[slot] = value;
    if (changes.rect) c.startRel = *changes.rect;
    if (changes.mediaType) c.mediaType = *changes.mediaType;
    if (changes.keepProps) c.keepProps = *changes.keepProps;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usageError("say show, set, reset, export or import");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("zorprefs %s\n", ZOR_VERSION);
        return 0;
    }
    const bool moves = command == "export" || command == "import";
    if (command != "show" && command != "set" && command != "reset" && !moves)
        usageError("unknown command \"" + command + "\"");

    std::string file;
    std::string settingsFile;  // export's and import's FILE
    Changes changes;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto value = [&]() -> std::string {
            if (!hasValue) usageError(arg + " wants a value");
            return argv[++i];
        };
        if (arg == "--file") {
            file = value();
        } else if (moves && settingsFile.empty() && !arg.empty() && arg[0] != '-') {
            settingsFile = arg;
        } else if (command == "set" && arg == "--slider") {
            parseSlider(value(), changes);
        } else if (command == "set" && arg == "--rect") {
            parseRect(value(), changes);
        } else if (command == "set" && arg == "--format") {
            const std::string f = value();
            if (f == "ntsc")
                changes.mediaType = cMediaNTSC;
            else if (f == "pal")
                changes.mediaType = cMediaPAL;
            else if (f == "hd")
                changes.mediaType = cMediaHD;
            else
                usageError("--format is ntsc, pal or hd, not \"" + f + "\"");
        } else if (command == "set" && arg == "--keep-props") {
            const std::string f = value();
            if (f != "on" && f != "off") usageError("--keep-props is on or off");
            changes.keepProps = f == "on";
        } else {
            usageError("unknown option \"" + arg + "\" for " + command);
        }
    }
    if (command == "set" && changes.sliders.empty() && !changes.rect && !changes.mediaType &&
        !changes.keepProps)
        usageError("set: nothing to set");
    if (moves && settingsFile.empty()) usageError(command + " wants a FILE");

    FSSpec spec{};
    OSErr specResult = file.empty() ? PrefsFileSpec(&spec) : FSPathMakeFSSpec(file, &spec);
    if (specResult != noErr && specResult != fnfErr) {
        if (file.empty())
            std::fprintf(stderr, "zorprefs: %s\n", shown(missingFolderText()).c_str());
        else
            std::fprintf(stderr, "zorprefs: %s: no such folder, or not a file name\n",
                         shown(file).c_str());
        return 1;
    }
    pluginDataRec config{};
    ResetConfig(&config, true);
    // From here on spec names the file written: export's FILE, or the user's.
    if (moves && !moveSettings(command, settingsFile, spec, specResult, config)) return 1;
    const std::string path = FSSpecPath(spec);
    const std::string shownPath = shown(path);

    if (command == "show") {
        if (specResult == fnfErr)
            std::printf("%s does not exist yet; the plug-in starts with its defaults:\n",
                        shownPath.c_str());
        else if (const std::string notFile = notAFileText(path); !notFile.empty())
            std::printf("%s; the plug-in starts with its defaults:\n", shown(notFile).c_str());
        else if (!ReadConfigFrom(spec, &config))
            std::printf("%s holds no settings this plug-in reads; it starts with its defaults:\n",
                        shownPath.c_str());
        else
            std::printf("%s:\n", shownPath.c_str());
        show(config);
        return 0;
    }

    // A file named on the command line may be a slip of the keyboard: one
    // that is not a resource file is refused, never set aside and replaced
    // as the plug-in does with its own damaged preferences.
    if ((!file.empty() || command == "export") && specResult == noErr && !isResourceFile(spec)) {
        const std::string notFile = notAFileText(path);
        std::fprintf(
            stderr, "zorprefs: %s; it was left as it is\n",
            shown(notFile.empty() ? path + " is not a preferences file" : notFile).c_str());
        return 1;
    }
    // Under a file size limit (ulimit -f) the write past it would end the
    // process and leave the temporary file; ignored, the write fails with
    // EFBIG and the writer says so and removes it.
    std::signal(SIGXFSZ, SIG_IGN);
    // The read, the change and the write are one step for every other
    // process that takes the lock: a plug-in starting now, or another set.
    const PrefsFileLock lock(spec);
    if (lock.GaveUp()) {  // the lock's wait has said why
        std::fprintf(stderr, "zorprefs: %s was left as it is\n", path.c_str());
        return 1;
    }
    std::string keptAs;
    switch (EnsurePrefsFileAt(spec, &keptAs)) {
        case PrefsFileState::present: break;
        case PrefsFileState::created: std::printf("created %s\n", shownPath.c_str()); break;
        case PrefsFileState::mended:
            std::printf("%s was damaged; kept it as %s and started a fresh one\n",
                        shownPath.c_str(), shown(keptAs).c_str());
            break;
        case PrefsFileState::missingFolder:
        case PrefsFileState::failed: {
            const std::string notFile = notAFileText(path);
            std::fprintf(
                stderr, "zorprefs: %s\n",
                shown(notFile.empty() ? "cannot open or create " + path : notFile).c_str());
            return 1;
        }
    }
    if (moves) {
        // The target is written below as set writes it; the record is already read.
    } else if (command == "set" && !ReadConfigFrom(spec, &config))
        std::printf("no saved settings to start from; changing the defaults\n");
    apply(changes, config);
    if (!SaveConfigTo(spec, &config)) {
        // The writer's reason (a full disk, a size limit) when a write was
        // tried; a file opened read-only was refused before any.
        const std::string why = platform::LastResourceWriteFailure();
        std::fprintf(
            stderr, "zorprefs: %s\n",
            shown(why.empty() ? "cannot write " + path + ": it is read-only" : why).c_str());
        return 1;
    }
    std::printf("saved to %s:\n", shownPath.c_str());
    show(config);
    return 0;
}
