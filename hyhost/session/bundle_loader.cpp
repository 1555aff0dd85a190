// bundle_loader.cpp - the plug-in bundle, through the platform's bundle API.
#include "bundle_loader.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/CoreFoundation.h"

namespace {

// A CF object released at the end of the scope.
template <class T>
struct CFHolder {
    T ref;
    ~CFHolder() {
        if (ref) CFRelease(ref);
    }
};

}  // namespace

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
    std::error_code ec;
    if (!std::filesystem::is_directory(bundlePath, ec)) {
        error = "no plug-in bundle at " + bundlePath;
        return nullptr;
    }
    CFHolder<CFStringRef> path{
        CFStringCreateWithCString(nullptr, bundlePath.c_str(), kCFStringEncodingUTF8)};
    CFHolder<CFURLRef> url{CFURLCreateWithFileSystemPath(nullptr, path.ref, kCFURLPOSIXPathStyle, true)};
    // The bundle stays registered (and its executable loaded) for the process.
    CFBundleRef bundle = CFBundleCreate(nullptr, url.ref);
    if (!bundle) {
        error = "cannot open the plug-in bundle " + bundlePath + ": " + CFBundleLastError();
        return nullptr;
    }
    if (!CFBundleLoadExecutable(bundle)) {
        error = "cannot load the plug-in bundle " + bundlePath + ": " + CFBundleLastError();
        return nullptr;
    }
    CFHolder<CFStringRef> name{CFStringCreateWithCString(nullptr, "main", kCFStringEncodingUTF8)};
    auto entry = reinterpret_cast<HYPluginEntryProc>(CFBundleGetFunctionPointerForName(bundle, name.ref));
    if (!entry) {
        const std::string why = CFBundleLastError();
        error = "the plug-in bundle " + bundlePath + " has no entry point 'main'" +
                (why.empty() ? "" : ": " + why);
    }
    return entry;
}
