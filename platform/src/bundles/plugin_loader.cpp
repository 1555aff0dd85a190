// plugin_loader.cpp - a host's one call to load a plug-in bundle: the
// bundle opened through the bundle API, so that its resources are in the
// chain before the plug-in first runs, and its entry "main".
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "HYHost.h"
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

HYPluginEntryProc fail(const std::string& message, char* why, size_t whySize) {
    if (why && whySize > 0) {
        const size_t n = std::min(message.size(), whySize - 1);
        std::memcpy(why, message.data(), n);
        why[n] = '\0';
    }
    return nullptr;
}

}  // namespace

HYPluginEntryProc HYLoadPluginBundle(const char* bundlePath, char* why, size_t whySize) {
    const std::string path = bundlePath ? bundlePath : "";
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("no plug-in bundle at " + path, why, whySize);
    CFHolder<CFStringRef> name{
        CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8)};
    CFHolder<CFURLRef> url{
        CFURLCreateWithFileSystemPath(nullptr, name.ref, kCFURLPOSIXPathStyle, true)};
    // The bundle stays registered (and its executable loaded) for the process.
    CFBundleRef bundle = CFBundleCreate(nullptr, url.ref);
    if (!bundle)
        return fail("cannot open the plug-in bundle " + path + ": " + CFBundleLastError(), why,
                    whySize);
    if (!CFBundleLoadExecutable(bundle))
        return fail("cannot load the plug-in bundle " + path + ": " + CFBundleLastError(), why,
                    whySize);
    CFHolder<CFStringRef> mainName{
        CFStringCreateWithCString(nullptr, "main", kCFStringEncodingUTF8)};
    auto entry = reinterpret_cast<HYPluginEntryProc>(
        CFBundleGetFunctionPointerForName(bundle, mainName.ref));
    if (!entry) {
        const std::string reason = CFBundleLastError();
        return fail("the plug-in bundle " + path + " has no entry point 'main'" +
                        (reason.empty() ? "" : ": " + reason),
                    why, whySize);
    }
    if (why && whySize > 0) why[0] = '\0';
    return entry;
}
