// ownbundle.cpp - opening the bundle around the plug-in's executable.
#include "ownbundle.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "effect/PluginDefines.h"
#include "platform/CoreFoundation.h"

void OpenOwnBundleIfNeeded() {
    CFStringRef theID = CFStringCreateWithCString(nullptr, cPluginBundleID, kCFStringEncodingUTF8);
    // Only whether a bundle was found is kept, since a Get call hands over no reference; theID can
    // then be released once for both outcomes.
    const bool registered = CFBundleGetBundleWithIdentifier(theID) != nullptr;
    CFRelease(theID);
    if (registered) return;

    Dl_info theInfo{};
    // The function's own address makes dladdr report the file this code was loaded from, not the
    // host's executable.
    if (!dladdr(reinterpret_cast<void*>(&OpenOwnBundleIfNeeded), &theInfo) || !theInfo.dli_fname)
        return;
    std::error_code ec;
    const std::filesystem::path theFile = std::filesystem::absolute(theInfo.dli_fname, ec);
    const std::filesystem::path theLinux = theFile.parent_path();
    if (ec || theLinux.filename() != "Linux" || theLinux.parent_path().filename() != "Contents")
        return;
    // Two levels above the Linux folder: /a/B.bundle/Contents/Linux/b gives /a/B.bundle.
    const std::string theBundle = theLinux.parent_path().parent_path().string();

    CFStringRef thePath =
        CFStringCreateWithCString(nullptr, theBundle.c_str(), kCFStringEncodingUTF8);
    CFURLRef theURL = CFURLCreateWithFileSystemPath(nullptr, thePath, kCFURLPOSIXPathStyle, true);
    // Kept: the bundle stays open for as long as the plug-in is loaded.
    CFBundleCreate(nullptr, theURL);
    // Releasing the URL and path is fine here, as the bundle retains what it needs.
    CFRelease(theURL);
    CFRelease(thePath);
}
