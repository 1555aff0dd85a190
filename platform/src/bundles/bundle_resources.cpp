// bundle_resources.cpp - a bundle's resource file in the resource chain.
//
// The file is Contents/Resources/<executable name without its extension>.rsrc
// (zor.so has zor.rsrc). It is opened read-only: a bundle is installed
// software, and its strings must not change under a running host.
#include "BundleImpl.h"
#include "platform/Resources.h"

void platform::OpenBundleResources(__CFBundle* bundle) {
    if (!bundle || bundle->executableName.empty() || bundle->resourceFile >= 0) return;
    std::string stem = bundle->executableName;
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0)
        stem.resize(dot);
    FSSpec spec{};
    if (FSPathMakeFSSpec(bundle->path + "/Contents/Resources/" + stem + ".rsrc", &spec) != noErr)
        return;  // a bundle without resources is still a bundle
    const int16_t refNum = FSpOpenResFile(&spec, fsRdPerm);
    if (refNum > 0) bundle->resourceFile = refNum;
}

void platform::CloseBundleResources(__CFBundle* bundle) {
    if (!bundle || bundle->resourceFile < 0) return;
    CloseResFile(bundle->resourceFile);
    bundle->resourceFile = -1;
}
