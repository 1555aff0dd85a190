// prefsloader.h - the saved configuration in the preferences file.
//
// The file "kelzo-Prefs" in the Preferences folder is a resource file whose
// resource 'Pref' 1 "Config Settings" holds one configSaveRec: the settings
// in a fixed byte layout, in the writing processor's own byte order.
#ifndef ZOR_PREFSLOADER_H
#define ZOR_PREFSLOADER_H

#include <cstddef>
#include <optional>
#include <string>

#include "../effect/PluginDefines.h"
#include "platform/Files.h"

constexpr const char* cPrefName = "Prefs";  // after cProductCode: "kelzo-Prefs"
constexpr OSType cPrefsType = FourCC("Pref");
constexpr OSType cPrefsCreator = FourCC("tmsr");
constexpr int16_t cPrefsResID = 1;
constexpr const char* cPrefsResName = "Config Settings";
constexpr uint32_t cConfigSaveVersion = 3;
constexpr const char* cConfigSaveMarker = "Config save for Tamsor iMovie plug-in";
// A damaged preferences file is kept under its name with this added; when
// that name is taken, with ".2", ".3"... after it.
constexpr const char* cDamagedPrefsSuffix = ".damaged";
constexpr int cMaxDamagedPrefs = 99;

// The stored record. Its size differs by byte order, as the two processor
// builds wrote it: 396 bytes little-endian (two zero bytes end it), 394
// big-endian; so neither build accepts the other's record.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ZOR_CONFIGSAVE_ALIGN 4
#else
#define ZOR_CONFIGSAVE_ALIGN 2
#endif
struct __attribute__((packed, aligned(ZOR_CONFIGSAVE_ALIGN))) configSaveRec {
    uint32_t sizeInBytes;
    uint32_t version;
    relRect startRel;
    relRect endRel;
    RGBColor colors[cNumColors];  // slots 1 to 6
    int16_t sliders[cNumSliders];
    RGBColor frameStartColor;
    RGBColor frameEndColor;
    int16_t mediaType;
    Boolean keepProps;
    Boolean outside;
    Boolean sync;
    Boolean clipActive;
    unsigned char miscString[256];
};
constexpr uint32_t cConfigSaveSize = ZOR_CONFIGSAVE_ALIGN == 4 ? 396 : 394;
static_assert(sizeof(configSaveRec) == cConfigSaveSize);
static_assert(offsetof(configSaveRec, startRel) == 8 && offsetof(configSaveRec, endRel) == 40 &&
              offsetof(configSaveRec, colors) == 72 && offsetof(configSaveRec, sliders) == 108 &&
              offsetof(configSaveRec, frameStartColor) == 120 &&
              offsetof(configSaveRec, mediaType) == 132 &&
              offsetof(configSaveRec, keepProps) == 134 &&
              offsetof(configSaveRec, clipActive) == 137 &&
              offsetof(configSaveRec, miscString) == 138);

// Record <-> configuration. false for a nil argument, a handle smaller than
// the record, or (Save2Config) a record of another size or version, which
// leaves the configuration as it was.
Boolean Config2Save(pluginDataPtr theConfig, Handle theSaveConfig);
Boolean Save2Config(pluginDataPtr theConfig, Handle theSaveConfig);

// Creates the preferences file when it does not exist. A file that exists
// but is not a readable resource file is kept aside (cDamagedPrefsSuffix)
// and a fresh one made, so the settings can be saved again.
void EnsurePrefsFile();

// Holds the preferences file's lock while it lives: every operation below
// takes it for itself, and a read, change and write that must not lose
// another process's update holds one around all three. Without a
// Preferences folder it holds nothing. A lock another process keeps past
// the wait is given up (GaveUp): the file is then read but never written.
class PrefsFileLock {
public:
    PrefsFileLock();  // the plug-in's own preferences file
    explicit PrefsFileLock(const FSSpec& thePrefsFile);
    bool GaveUp() const { return lock_ && !lock_->GaveUp().empty(); }

private:
    std::optional<platform::FileLock> lock_;
};
// Writes the configuration into / reads it from the preferences file;
// neither creates the file.
Boolean SaveConfig(pluginDataPtr theConfig);
Boolean ReadConfig(pluginDataPtr theConfig);

// The same for a file given by reference, for the settings tool.
enum class PrefsFileState {
    present,
    created,
    mended,
    missingFolder,
    failed
};
// *keptAs names where a damaged file was put aside (state mended).
PrefsFileState EnsurePrefsFileAt(const FSSpec& thePrefsFile, std::string* keptAs = nullptr);
Boolean SaveConfigTo(const FSSpec& thePrefsFile, pluginDataPtr theConfig);
Boolean ReadConfigFrom(const FSSpec& thePrefsFile, pluginDataPtr theConfig);
// The preferences file in the Preferences folder: noErr or fnfErr (the
// reference is filled in), or dirNFErr when there is no such folder.
OSErr PrefsFileSpec(FSSpec* thePrefsFile);

#endif
