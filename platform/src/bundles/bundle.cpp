// bundle.cpp - bundles: a directory with Contents/Info.plist, the
// executable in Contents/Linux/ and the resources in Contents/Resources/.
//
// A created bundle is registered under its identifier for the life of the
// process, so that code inside it can find itself with
// CFBundleGetBundleWithIdentifier.
#include <dlfcn.h>
#include <sys/stat.h>
#include <tinyxml2.h>

#include <map>
#include <mutex>
#include <string>

#include "../base/CFObject.h"
#include "BundleImpl.h"
#include "platform/CoreFoundation.h"

namespace {

// Finds, registers and loads bundles, and locates the resources inside them. CFBundleCreate checks
// the directory and its Info.plist, then returns the registered bundle with that identifier or
// builds and registers a new one; gRegistryLock covers the registry. The executable is loaded
// later, by CFBundleLoadExecutable or by the first function lookup, and its handle is kept.
// Creation and loading failures leave a text in tlLastError, which belongs to the calling thread
// and so has to be read on the thread that failed.
thread_local std::string tlLastError;

std::mutex gRegistryLock;
// Allocated once and not deleted, so lookups made while the process is exiting still find a live
// map. Callers hold gRegistryLock.
std::map<std::string, __CFBundle*>& byIdentifier() {
    static auto* m = new std::map<std::string, __CFBundle*>;
    return *m;
}

// stat follows symbolic links, so a link to a directory counts as one.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The string values of the top-level dict of a property list.
bool readInfoPlist(const std::string& file, std::map<std::string, std::string>& out,
                   std::string& error) {
    if (!isFile(file)) {
        error = file + " is missing: not a bundle";
        return false;
    }
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(file.c_str()) != tinyxml2::XML_SUCCESS) {
        error = file + ": not a readable property list (line " +
                std::to_string(doc.ErrorLineNum()) + ": " + doc.ErrorName() + ")";
        return false;
    }
    const tinyxml2::XMLElement* dict =
        doc.FirstChildElement("plist") ? doc.FirstChildElement("plist")->FirstChildElement("dict")
                                       : nullptr;
    if (!dict) {
        error = file + ": not a property list with a dict";
        return false;
    }
    // The value is whatever element directly follows the key. Values of other types, such as a
    // true or an array, are passed over; an empty string is stored as "", and a repeated key keeps
    // its last string.
    for (const auto* key = dict->FirstChildElement("key"); key;
         key = key->NextSiblingElement("key")) {
        const auto* value = key->NextSiblingElement();
        if (value && std::string(value->Name()) == "string" && key->GetText())
            out[key->GetText()] = value->GetText() ? value->GetText() : "";
    }
    return true;
}

}  // namespace

__CFBundle::~__CFBundle() {
    platform::CloseBundleResources(this);
    // The executable stays loaded: code from it may still be on the stack or
    // referenced through function pointers.
}

const std::string& platform::LastBundleError() { return tlLastError; }
void platform::SetBundleError(const std::string& e) { tlLastError = e; }

extern "C" {

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
    tlLastError.clear();
    if (!bundleURL) {
        tlLastError = "no bundle location given";
        return nullptr;
    }
    // Trailing slashes go, so "/a/b.bundle//" becomes "/a/b.bundle"; a lone "/" is kept.
    std::string path = bundleURL->path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!isDirectory(path)) {
        tlLastError = path + ": no such bundle directory";
        return nullptr;
    }
    std::map<std::string, std::string> info;
    if (!readInfoPlist(path + "/Contents/Info.plist", info, tlLastError)) return nullptr;
    // Indexing yields an empty string for an absent key, so the next test covers both a missing
    // and an empty identifier.
    const std::string identifier = info["CFBundleIdentifier"];
    if (identifier.empty()) {
        tlLastError = path + "/Contents/Info.plist: no CFBundleIdentifier";
        return nullptr;
    }

    // Held from the lookup to the insertion, so two threads creating the same identifier end up
    // with one bundle. The mutex is not recursive: nothing called below may look up a bundle by
    // identifier.
    std::lock_guard g(gRegistryLock);
    auto& reg = byIdentifier();
    // The identifier alone decides: another directory with the same identifier yields the bundle
    // registered first, with its own path.
    if (auto it = reg.find(identifier); it != reg.end()) {
        CFRetain(it->second);
        return it->second;
    }
    auto* bundle = new __CFBundle;
    bundle->path = path;
    bundle->identifier = identifier;
    bundle->identifierString = PlatformMakeString(identifier);
    bundle->executableName = info["CFBundleExecutable"];
    // Needs executableName, from which the resource file's name is derived; with an empty name it
    // opens nothing.
    platform::OpenBundleResources(bundle);
    reg[identifier] = bundle;
    CFRetain(bundle);  // the registry's reference
    return bundle;
}

// The reference is borrowed: no retain is made for the caller, unlike CFBundleCreate.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
    if (!bundleID) return nullptr;
    std::lock_guard g(gRegistryLock);
    auto& reg = byIdentifier();
    auto it = reg.find(bundleID->utf8);
    return it == reg.end() ? nullptr : it->second;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle) {
    return bundle ? bundle->identifierString : nullptr;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
    return bundle ? PlatformMakeURL(bundle->path, true) : nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle) {
    return bundle ? PlatformMakeURL(bundle->path + "/Contents/Resources", true) : nullptr;
}

// Can be called repeatedly: once the handle is set, later calls return at once.
Boolean CFBundleLoadExecutable(CFBundleRef bundle) {
    if (!bundle) return false;
    if (bundle->executable) return true;
    if (bundle->executableName.empty()) {
        tlLastError = bundle->path + ": the Info property list names no CFBundleExecutable";
        return false;
    }
    const std::string file = bundle->path + "/Contents/Linux/" + bundle->executableName;
    if (!isFile(file)) {
        tlLastError = file + ": the bundle's executable is missing";
        return false;
    }
    // A truncated file would crash the system loader rather than fail it.
    if (!platform::CheckLoadableFile(file, tlLastError)) return false;
    // RTLD_NOW makes an unresolved function fail here rather than at its first call. RTLD_LOCAL
    // keeps the symbols private, so several plug-ins can each export "main".
    bundle->executable = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!bundle->executable) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = ::dlerror();
        tlLastError = why ? why : (file + ": cannot be loaded");
        return false;
    }
    return true;
}

// The error is cleared first, so a null result with an empty error text means a null argument.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) {
    tlLastError.clear();
    if (!bundle || !functionName || !CFBundleLoadExecutable(bundle)) return nullptr;
    ::dlerror();
    void* symbol = ::dlsym(bundle->executable, functionName->utf8.c_str());
    if (!symbol)
        tlLastError =
            bundle->path + ": the executable exports no function \"" + functionName->utf8 + "\"";
    return symbol;
}

// Name "logo", type "png" and subdirectory "art" give Contents/Resources/art/logo.png. A
// subdirectory of ".." produces "/../" and is refused.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName) {
    if (!bundle || !resourceName) return nullptr;
    std::string file = bundle->path + "/Contents/Resources/";
    if (subDirName && !subDirName->utf8.empty()) file += subDirName->utf8 + "/";
    file += resourceName->utf8;
    if (resourceType && !resourceType->utf8.empty()) file += "." + resourceType->utf8;
    // A name with a path in it could reach outside the bundle.
    if (resourceName->utf8.find('/') != std::string::npos || file.find("/../") != std::string::npos)
        return nullptr;
    if (!isFile(file) && !isDirectory(file)) return nullptr;
    return PlatformMakeURL(file, isDirectory(file));
}

}  // extern "C"

// The pointer leads into this thread's error string; copy the text before another bundle call
// changes it.
const char* CFBundleLastError() { return tlLastError.c_str(); }
