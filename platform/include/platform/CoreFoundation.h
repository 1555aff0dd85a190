// CoreFoundation.h - reference-counted objects, strings, URLs and bundles.
//
// Every object made by a ...Create... or ...Copy... call belongs to the
// caller, who gives it back with CFRelease. ...Get... calls hand out a
// reference the caller does not own.
#ifndef PLATFORM_COREFOUNDATION_H
#define PLATFORM_COREFOUNDATION_H

#include "platform/Types.h"

extern "C" {

typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;  // only nil (default)
typedef const struct __CFString* CFStringRef;
typedef const struct __CFURL* CFURLRef;
typedef struct __CFBundle* CFBundleRef;
typedef int32_t CFIndex;
typedef uint32_t CFStringEncoding;

#define kCFAllocatorDefault nullptr

enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingUTF8 = 0x08000100,
};

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);

// ---- strings ------------------------------------------------------------
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr,
                                           CFStringEncoding encoding);
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr,
                                      CFStringEncoding encoding);
// Length in characters.
CFIndex CFStringGetLength(CFStringRef s);
// Writes a zero-terminated copy; false when it does not fit.
Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding);
// The string as UTF-8, valid while the string lives.
const char* CFStringGetCStringPtr(CFStringRef s, CFStringEncoding encoding);
Boolean CFStringEqual(CFStringRef a, CFStringRef b);

// ---- URLs (file URLs only) -------------------------------------------------
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef alloc, CFStringRef filePath,
                                       int32_t pathStyle, Boolean isDirectory);
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, int32_t pathStyle);
enum {
    kCFURLPOSIXPathStyle = 0
};

// ---- bundles --------------------------------------------------------------
// Reads bundleURL/Contents/Info.plist, registers the bundle under its
// identifier and opens its resource file into the resource chain. A second
// create for the same directory gives the registered bundle, retained.
CFBundleRef CFBundleCreate(CFAllocatorRef alloc, CFURLRef bundleURL);
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
// Loads the executable on first use; nil when it or the symbol is missing.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
// Resources/<subDir>/<name>.<type>; nil when no such file exists.
CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                 CFStringRef resourceType, CFStringRef subDirName);

}  // extern "C"

// Why the last CFBundleCreate or executable load on this thread failed, in
// words, for hosts that tell their users ("" when it did not fail).
const char* CFBundleLastError();

#endif
