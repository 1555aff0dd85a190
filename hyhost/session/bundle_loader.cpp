// bundle_loader.cpp - where the plug-in bundle is, and loading it.
#include "bundle_loader.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "HYHost.h"

std::string DefaultBundlePath() {
    namespace fs = std::filesystem;
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "Zorvane.bundle";
    self[n] = '\0';
    const fs::path dir = fs::path(self).parent_path();
    // Beside hyhost in the build tree; in an install, hyhost is in bin/ and
    // the bundle in lib/zorvane/ (the install rules put it there).
    const fs::path beside = dir / "Zorvane.bundle";
    const fs::path installed = dir.parent_path() / "lib/zorvane/Zorvane.bundle";
    std::error_code ec;
    if (!fs::is_directory(beside, ec) && fs::is_directory(installed, ec)) return installed.string();
    return beside.string();
}

HYPluginEntryProc LoadPluginEntry(const std::string& bundlePath, std::string& error) {
    char why[1024];
    HYPluginEntryProc entry = HYLoadPluginBundle(bundlePath.c_str(), why, sizeof why);
    if (!entry) error = why;
    return entry;
}
