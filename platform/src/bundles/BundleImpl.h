// BundleImpl.h - what a bundle is inside the platform.
#ifndef PLATFORM_BUNDLEIMPL_H
#define PLATFORM_BUNDLEIMPL_H

#include <string>

#include "../base/CFObject.h"
#include "platform/CoreFoundation.h"

struct __CFBundle : platform::CFObject {
    ~__CFBundle() override;
    std::string path;  // the bundle directory
    std::string identifier;
    CFStringRef identifierString = nullptr;  // released with the bundle's process
    std::string executableName;
    void* executable = nullptr;  // dlopen handle, once loaded
    int16_t resourceFile = -1;   // the bundle's resource file in the chain, or -1
};

namespace platform {

// Opens Contents/Resources/<executable name>.rsrc into the resource chain,
// when there is one (the resource manager's part of bundle creation).
void OpenBundleResources(__CFBundle* bundle);
void CloseBundleResources(__CFBundle* bundle);

// Whether file is a shared library this process can load whose header,
// tables and segments all lie inside the file; the reason when not.
bool CheckLoadableFile(const std::string& file, std::string& why);

const std::string& LastBundleError();
void SetBundleError(const std::string& error);

}  // namespace platform

#endif
