// CFObject.h - the reference-counted base of the platform's objects
// (strings, URLs, bundles, images).
#ifndef PLATFORM_CFOBJECT_H
#define PLATFORM_CFOBJECT_H

#include <atomic>
#include <string>

#include "platform/CoreFoundation.h"

namespace platform {

struct CFObject {
    virtual ~CFObject() = default;
    mutable std::atomic<int32_t> refs{1};
};

// Mac Roman text to UTF-8 and back (characters without a Mac Roman form
// become '?').
std::string MacRomanToUtf8(const unsigned char* text, size_t length);
std::string Utf8ToMacRoman(const std::string& utf8);

}  // namespace platform

struct __CFString : platform::CFObject {
    std::string utf8;
    int32_t length = 0;  // characters
};

struct __CFURL : platform::CFObject {
    std::string path;
    bool isDirectory = false;
};

// Makes a string object from UTF-8 (for the platform's own use).
CFStringRef PlatformMakeString(const std::string& utf8);
// Makes a file URL object (for the platform's own use).
CFURLRef PlatformMakeURL(const std::string& path, bool isDirectory);

#endif
