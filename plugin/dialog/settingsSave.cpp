// settingsSave.cpp - see settingsSave.h.
#include "settingsSave.h"

#include <unistd.h>

#include <filesystem>

#include "../prefs/prefsloader.h"
#include "dlgUtils.h"
#include "platform/Resources.h"

namespace {

// The path of the preferences file, or of the folder it would be in.
std::string PrefsPathForMessage(OSErr& theSpecError) {
    FSSpec theFile{};
    theSpecError = PrefsFileSpec(&theFile);
    // Without the folder there is no file location to turn into a path, so the folder itself is
    // named.
    if (theSpecError == dirNFErr) return platform::PreferencesFolderPath();
    return FSSpecPath(theFile);
}

}  // namespace

std::string SaveFailureReason(OSErr theError) {
    OSErr theSpecError = noErr;
    const std::string thePath = PrefsPathForMessage(theSpecError);
    // The order matters: a missing folder or file is reported first, as the later access checks
    // would fail on a missing path too and call it read-only.
    if (theSpecError == dirNFErr) return "the Preferences folder " + thePath + " does not exist";
    if (theSpecError == fnfErr) return "there is no settings file " + thePath;
    // With an error code passed in, is_directory returns false on failure instead of throwing.
    std::error_code ec;
    const std::filesystem::path theFile(thePath);
    if (std::filesystem::is_directory(theFile, ec))
        return thePath + " is a folder, not a settings file";
    if (theError == mapReadErr) return thePath + " is damaged and could not be put aside";
    if (theError == wrPermErr || ::access(thePath.c_str(), W_OK) != 0)
        return thePath + " is read-only";
    // The file itself is writable at this point, so the folder that holds it is looked at next.
    if (::access(theFile.parent_path().c_str(), W_OK) != 0)
        return "the folder of " + thePath + " is read-only";
    if (theError == permErr) return thePath + " cannot be opened";
    return thePath + " could not be written (is the disk full, or a file size limit set?)";
}

Boolean SaveSettingsOrAlert(pluginDataPtr theConfig) {
    if (SaveConfig(theConfig)) return true;
    // Read before the alert, because ResError tells only of the latest resource call and a later
    // one would replace the result.
    const OSErr theError = ResError();  // what the failed write left behind
    ShowCautionAlert("The settings could not be saved.",
                     "They stay in effect until the host quits, but the next start will not "
                     "have them: " +
                         SaveFailureReason(theError) + ".");
    return false;
}
