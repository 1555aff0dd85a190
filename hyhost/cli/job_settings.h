// job_settings.h - the plug-in's settings a command works with: the user's
// saved ones, or with --settings FILE those of a settings file of the job's
// own (as zorprefs export writes it).
//
// The plug-in reads its settings only from the preferences file in its
// Preferences folder ($XDG_CONFIG_HOME), and writes back what it read. For
// a job's file, hyhost copies it into a private Preferences folder of its
// own and points XDG_CONFIG_HOME there for the plug-in; the folder goes
// when the command ends, so neither the job's file nor the user's is read
// back into, mended or locked.
#ifndef HYHOST_JOB_SETTINGS_H
#define HYHOST_JOB_SETTINGS_H

#include <optional>
#include <string>
#include <vector>

#include "effect/PluginDefines.h"
#include "options.h"

extern const OptionSpec kSettingsOption;

class JobSettings {
public:
    JobSettings() = default;
    JobSettings(const JobSettings&) = delete;
    JobSettings& operator=(const JobSettings&) = delete;
    ~JobSettings() { Close(); }

    // Takes --settings FILE when given; false with a message when FILE is
    // missing or not a settings file. Call before any thread starts: it
    // changes the environment.
    bool Open(const ParsedOptions& options, std::string& error);
    // Puts XDG_CONFIG_HOME back and removes the private folder.
    void Close();

    // The settings in effect, read as the plug-in reads them at its start
    // (its defaults when nothing readable is saved); from says where they
    // came from, in words.
    pluginDataRec InEffect(std::string* from = nullptr) const;

private:
    std::string jobFile_;  // --settings FILE; empty for the user's own
    std::string folder_;   // the private Preferences folder
    std::optional<std::string> previousXDG_;
    bool hadXDG_ = false;
};

// The settings in words, one line each: "sliders:   cyan 80%, ... (factors ...)",
// "rectangle: left 0.25, ...", "format:    PAL (720x576 window)".
std::vector<std::string> SettingsLines(const pluginDataRec& settings);
// The same on one line, as an output's metadata records them:
// "sliders: cyan 80%, ...; rectangle: ...; format: ...".
std::string SettingsRecord(const pluginDataRec& settings);
// A record back into the lines SettingsLines gives.
std::vector<std::string> RecordLines(const std::string& record);

#endif
