// prefsloader.cpp - the saved configuration: the record's bytes, and moving
// them between the configuration and the preferences file.
#include "prefsloader.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "../support/shortstrings.h"
#include "platform/Memory.h"
#include "platform/Resources.h"

namespace {

bool handleHoldsRecord(Handle theSaveConfig) {
    return theSaveConfig && *theSaveConfig && GetHandleSize(theSaveConfig) >= Size(cConfigSaveSize);
}

// Opens the file and makes it current; -1 when it cannot be opened.
int16_t openPrefs(const FSSpec& thePrefsFile) {
    const int16_t refNum = FSpOpenResFile(&thePrefsFile, fsCurPerm);
    if (refNum < 0 || ResError() != noErr) return -1;
    UseResFile(refNum);
    return refNum;
}

// Puts a damaged file aside under the first free name, so that neither an
// earlier damaged file nor anything else of that name is lost or in the
// way. The caller holds the lock, so no other writer takes the name between
// the look and the rename.
bool keepAside(const std::string& path, std::string& keptAs) {
    for (int n = 1; n <= cMaxDamagedPrefs; ++n) {
        keptAs = path + cDamagedPrefsSuffix + (n == 1 ? "" : "." + std::to_string(n));
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(keptAs, ec))) continue;
        std::filesystem::rename(path, keptAs, ec);
        return !ec;
    }
    return false;
}

// Whether the stored record holds these bytes under this name.
bool sameRecord(Handle stored, Handle record, ConstStr255Param name) {
    const Size size = GetHandleSize(record);
    if (GetHandleSize(stored) != size || std::memcmp(*stored, *record, size_t(size)) != 0)
        return false;
    int16_t id = 0;
    ResType type = 0;
    Str255 storedName;
    GetResInfo(stored, &id, &type, storedName);
    return std::memcmp(storedName, name, size_t(name[0]) + 1) == 0;
}

}  // namespace

PrefsFileLock::PrefsFileLock() {
    FSSpec spec{};
    const OSErr e = PrefsFileSpec(&spec);
    if (e == noErr || e == fnfErr) lock_.emplace(FSSpecPath(spec));
}

PrefsFileLock::PrefsFileLock(const FSSpec& thePrefsFile) {
    const std::string path = FSSpecPath(thePrefsFile);
    if (!path.empty()) lock_.emplace(path);
}

Boolean Config2Save(pluginDataPtr theConfig, Handle theSaveConfig) {
    if (!theConfig || !handleHoldsRecord(theSaveConfig)) return false;
    configSaveRec rec{};
    rec.sizeInBytes = cConfigSaveSize;
    rec.version = cConfigSaveVersion;
    rec.startRel = theConfig->startRel;
    rec.endRel = theConfig->endRel;
    for (int n = 1; n <= cNumColors; ++n) rec.colors[n - 1] = theConfig->colors[n];
    for (int n = 1; n <= cNumSliders; ++n) rec.sliders[n - 1] = theConfig->sliders[n];
    rec.frameStartColor = theConfig->frameStartColor;
    rec.frameEndColor = theConfig->frameEndColor;
    rec.mediaType = theConfig->mediaType;
    rec.keepProps = theConfig->keepProps;
    rec.sync = theConfig->sync;
    rec.clipActive = theConfig->clipActive;
    rec.outside = theConfig->outside;
    PStrFromC(rec.miscString, cConfigSaveMarker);
    std::memcpy(*theSaveConfig, &rec, sizeof rec);
    return true;
}

Boolean Save2Config(pluginDataPtr theConfig, Handle theSaveConfig) {
    if (!theConfig || !handleHoldsRecord(theSaveConfig)) return false;
    configSaveRec rec;
    std::memcpy(&rec, *theSaveConfig, sizeof rec);
    if (rec.sizeInBytes != cConfigSaveSize || rec.version != cConfigSaveVersion) return false;
    // Stored values are taken as they are; the image references stay.
    theConfig->startRel = rec.startRel;
    theConfig->endRel = rec.endRel;
    for (int n = 1; n <= cNumColors; ++n) theConfig->colors[n] = rec.colors[n - 1];
    for (int n = 1; n <= cNumSliders; ++n) theConfig->sliders[n] = rec.sliders[n - 1];
    theConfig->frameStartColor = rec.frameStartColor;
    theConfig->frameEndColor = rec.frameEndColor;
    theConfig->mediaType = rec.mediaType;
    theConfig->keepProps = rec.keepProps;
    theConfig->sync = rec.sync;
    theConfig->outside = rec.outside;
    theConfig->clipActive = rec.clipActive;
    return true;
}

OSErr PrefsFileSpec(FSSpec* thePrefsFile) {
    int16_t vRefNum = 0;
    int32_t dirID = 0;
    if (const OSErr e =
            FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRefNum, &dirID);
        e != noErr)
        return dirNFErr;  // fnfErr here would read as "no file yet"
    Str255 name;
    PStrFromC(name, cProductCode);
    PStrAppendC(name, cPrefName);
    return FSMakeFSSpec(vRefNum, dirID, name, thePrefsFile);
}

PrefsFileState EnsurePrefsFileAt(const FSSpec& thePrefsFile, std::string* keptAs) {
    const std::string path = FSSpecPath(thePrefsFile);
    if (path.empty()) return PrefsFileState::missingFolder;
    PrefsFileLock lock(thePrefsFile);
    if (lock.GaveUp()) return PrefsFileState::failed;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    PrefsFileState made = PrefsFileState::created;
    if (std::filesystem::exists(status)) {
        const int16_t refNum = FSpOpenResFile(&thePrefsFile, fsCurPerm);
        const OSErr e = ResError();
        if (refNum > 0 && e == noErr) {
            CloseResFile(refNum);
            return PrefsFileState::present;
        }
        // Only a regular file that is not a resource file is ours to mend; a
        // file we may not read, or a directory, is left as it is.
        if (e != mapReadErr || !std::filesystem::is_regular_file(status))
            return PrefsFileState::failed;
        std::string aside;
        if (!keepAside(path, aside)) return PrefsFileState::failed;
        if (keptAs) *keptAs = aside;
        made = PrefsFileState::mended;
    }
    FSpCreateResFile(&thePrefsFile, cPrefsCreator, cPrefsType, smSystemScript);
    return ResError() == noErr ? made : PrefsFileState::failed;
}

void EnsurePrefsFile() {
    FSSpec spec{};
    const OSErr e = PrefsFileSpec(&spec);
    if (e == noErr || e == fnfErr) EnsurePrefsFileAt(spec);
}

Boolean SaveConfigTo(const FSSpec& thePrefsFile, pluginDataPtr theConfig) {
    if (!theConfig) return false;
    PrefsFileLock lock(thePrefsFile);
    if (lock.GaveUp()) return false;
    const int16_t refNum = openPrefs(thePrefsFile);
    if (refNum < 0) return false;
    Handle record = NewHandleClear(Size(cConfigSaveSize));
    if (!record || !Config2Save(theConfig, record)) {
        DisposeHandle(record);
        CloseResFile(refNum);
        return false;
    }
    Str255 name;
    PStrFromC(name, cPrefsResName);
    // The old record is taken out and the new one put in before the file is
    // written once: a write in between would leave a file with no record at
    // all if the process died there. A record that already holds these very
    // settings is left as it is, and the file is not written again: every
    // start of the plug-in saves what it read (two flushes to the disk).
    if (Handle old = Get1Resource(cPrefsType, cPrefsResID)) {
        if (sameRecord(old, record, name)) {
            DisposeHandle(record);
            CloseResFile(refNum);
            return true;
        }
        RemoveResource(old);
        DisposeHandle(old);
    }
    AddResource(record, cPrefsType, cPrefsResID, name);
    if (ResError() != noErr) {  // a read-only file: the record stays ours
        DisposeHandle(record);
        CloseResFile(refNum);
        return false;
    }
    UpdateResFile(refNum);
    const bool written = ResError() == noErr;
    ReleaseResource(record);
    CloseResFile(refNum);
    return written;
}

Boolean SaveConfig(pluginDataPtr theConfig) {
    if (!theConfig) return false;
    FSSpec spec{};
    if (PrefsFileSpec(&spec) != noErr) return false;  // a missing file included
    return SaveConfigTo(spec, theConfig);
}

Boolean ReadConfigFrom(const FSSpec& thePrefsFile, pluginDataPtr theConfig) {
    if (!theConfig) return false;
    PrefsFileLock lock(thePrefsFile);
    const int16_t refNum = openPrefs(thePrefsFile);
    if (refNum < 0) return false;
    Handle record = Get1Resource(cPrefsType, cPrefsResID);
    if (!record) {
        CloseResFile(refNum);
        return false;
    }
    DetachResource(record);
    CloseResFile(refNum);
    const Boolean accepted = Save2Config(theConfig, record);
    DisposeHandle(record);
    return accepted;
}

Boolean ReadConfig(pluginDataPtr theConfig) {
    if (!theConfig) return false;
    FSSpec spec{};
    if (PrefsFileSpec(&spec) != noErr) return false;
    return ReadConfigFrom(spec, theConfig);
}
