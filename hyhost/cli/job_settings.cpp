// job_settings.cpp - the user's settings or a job's, and their words.
#include "job_settings.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cmd_common.h"
#include "effect/DataHandling.h"
#include "platform/Files.h"
#include "prefs/prefsloader.h"

namespace fs = std::filesystem;

// Lets a command work from the user's saved settings or from a private copy of a job's file, and
// puts either into words. Open checks the file, copies it into a fresh temporary folder, points
// XDG_CONFIG_HOME there and tries to read it; Close undoes this, also after an Open that failed
// halfway. InEffect depends on that redirection, so it belongs between the two. SettingsLines,
// SettingsRecord and RecordLines share one text layout: a label with its colon, then the value,
// which starts at offset 11 in the padded form.
const OptionSpec kSettingsOption{
    "settings", "FILE",
    "the plug-in's settings from FILE (zorprefs export writes one) instead of the user's; "
    "neither file is changed"};

namespace {

// The shortest text that reads back as the same number.
std::string number(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 hold it. to_chars ignores
    // the locale and writes no terminating zero, hence the string is built from the end pointer.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    return end.ec == std::errc() ? std::string(text, end.ptr) : "?";
}

const char* formatName(int16_t mediaType) {
    switch (mediaType) {
        case cMediaNTSC: return "NTSC (720x480 window)";
        case cMediaPAL: return "PAL (720x576 window)";
        case cMediaHD: return "HD (960x540 window)";
        default: return "unknown";
    }
}

std::string preferencesFileName() { return std::string(cProductCode) + cPrefName; }

}  // namespace

// A failing return undoes nothing itself: folder_ and hadXDG_ are set as soon as there is
// something to undo, and Close, which the destructor calls too, works from them.
bool JobSettings::Open(const ParsedOptions& options, std::string& error) {
    if (!options.Has("settings")) return true;
    jobFile_ = options.Get("settings");
    std::error_code ec;
    const auto status = fs::status(jobFile_, ec);
    if (!fs::is_regular_file(status)) {
        error = "--settings " + jobFile_ +
                (fs::exists(status) ? ": not a plain file" : ": no such file") +
                "; zorprefs export FILE makes one from your settings";
        return false;
    }
    std::string base = fs::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    // mkdtemp replaces the six X's in place, so it needs a writable string, and it makes the
    // folder accessible to this user alone.
    std::string pattern = base + "/hyhost-settings-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a private Preferences folder in " + base + " for --settings";
        return false;
    }
    folder_ = pattern;
    const fs::path copy = fs::path(folder_) / preferencesFileName();
    fs::copy_file(jobFile_, copy, ec);
    if (ec) {
        error = "--settings " + jobFile_ + ": cannot be read (" + ec.message() + ")";
        return false;
    }
    // The plug-in is pointed at the copy before anything reads it.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) previousXDG_ = xdg;
    // Means that the variable is changed from here on, not that it had a value before; whether
    // previousXDG_ is filled tells Close which of the two to restore.
    hadXDG_ = true;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    // A trial read only: c is dropped, and InEffect reads the copy again.
    FSSpec spec{};
    pluginDataRec c{};
    ResetConfig(&c, true);
    if (FSPathMakeFSSpec(copy.string(), &spec) != noErr || !ReadConfigFrom(spec, &c)) {
        error = "--settings " + jobFile_ +
                " is not a settings file the plug-in can read (damaged, or of another "
                "version); nothing was rendered";
        return false;
    }
    return true;
}

void JobSettings::Close() {
    // Each half clears its own mark, so a second call, such as the destructor's after an explicit
    // Close, changes nothing.
    if (hadXDG_) {
        if (previousXDG_)
            setenv("XDG_CONFIG_HOME", previousXDG_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        hadXDG_ = false;
    }
    if (!folder_.empty()) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        folder_.clear();
    }
}

// With a job's file, from names that file and not the temporary copy. Otherwise fnfErr still gives
// a path to report, while other errors give none.
pluginDataRec JobSettings::InEffect(std::string* from) const {
    FSSpec spec{};
    pluginDataRec c{};
    ResetConfig(&c, true);
    const OSErr found = PrefsFileSpec(&spec);
    const bool read = found == noErr && ReadConfigFrom(spec, &c);
    if (from) {
        if (!jobFile_.empty())
            *from = jobFile_;
        else if (read)
            *from = FSSpecPath(spec);
        else if (found == noErr || found == fnfErr)
            *from = "the plug-in's defaults: nothing readable saved at " + FSSpecPath(spec);
        else
            *from = "the plug-in's defaults: there is no Preferences folder";
    }
    return c;
}

std::vector<std::string> SettingsLines(const pluginDataRec& c) {
    // The sliders as the window and zorprefs show them, then the factors
    // they make (50 % leaves a colour as it is).
    char sliders[160];
    std::snprintf(sliders, sizeof sliders,
                  "sliders:   cyan %d%%, magenta %d%%, yellow %d%% (factors %.2f, %.2f, %.2f)",
                  int(c.sliders[1]), int(c.sliders[2]), int(c.sliders[3]),
                  SliderFactorPercent(c, 1) / 100.0, SliderFactorPercent(c, 2) / 100.0,
                  SliderFactorPercent(c, 3) / 100.0);
    return {sliders,
            "rectangle: left " + number(c.startRel.left) + ", right " + number(c.startRel.right) +
                ", top " + number(c.startRel.top) + ", bottom " + number(c.startRel.bottom) +
                " of the frame",
            std::string("format:    ") + formatName(c.mediaType)};
}

// Cuts the padding after each label to one space: in "sliders:   cyan 80%" the colon is at 7 and
// the value at 11, which gives "sliders: cyan 80%".
std::string SettingsRecord(const pluginDataRec& c) {
    std::string record;
    for (const std::string& line : SettingsLines(c)) {
        const size_t colon = line.find(':');
        const size_t value = line.find_first_not_of(' ', colon + 1);
        record +=
            (record.empty() ? "" : "; ") + line.substr(0, colon + 1) + " " + line.substr(value);
    }
    return record;
}

// Splitting at "; " is unambiguous because SettingsLines separates its values with commas. An
// empty record gives one empty line.
std::vector<std::string> RecordLines(const std::string& record) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= record.size()) {
        size_t end = record.find("; ", at);
        if (end == std::string::npos) end = record.size();
        // With its colon at 7, "sliders:" gets 10 - 7 = 3 spaces, so the value is back at offset
        // 11. The test for colon < 10 also keeps the unsigned subtraction from wrapping.
        std::string part = record.substr(at, end - at);
        // Padded as SettingsLines pads them: the values line up after "rectangle: ".
        if (const size_t colon = part.find(": "); colon != std::string::npos && colon < 10)
            part =
                part.substr(0, colon + 1) + std::string(10 - colon, ' ') + part.substr(colon + 2);
        lines.push_back(part);
        at = end + 2;
    }
    return lines;
}
