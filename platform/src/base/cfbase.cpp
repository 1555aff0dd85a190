// cfbase.cpp - reference counting, strings and file URLs.
#include <cstring>

#include "CFObject.h"
#include "platform/CoreFoundation.h"

namespace {

// Unicode code points of Mac Roman 0x80..0xFF.
constexpr uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Writes one to three bytes, enough for code points up to 0xFFFF, which covers the 16-bit table
// above. The bullet 0x2022 becomes E2 80 A2.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Counts code points by skipping continuation bytes (10xxxxxx): C3 A9 is two bytes but one
// character.
int32_t countCharacters(const std::string& utf8) {
    int32_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

namespace platform {

// Bytes below 0x80 are the same in both encodings; the rest index the table from 0x80. Byte 0x8E
// is entry 14, 0x00E9, and comes out as C3 A9. The result can be up to three times as long as the
// input.
std::string MacRomanToUtf8(const unsigned char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        appendUtf8(out, text[i] < 0x80 ? text[i] : kMacRomanHigh[text[i] - 0x80]);
    return out;
}

std::string Utf8ToMacRoman(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = c;
        size_t len = 1;
        // Four-byte characters lie above 0xFFFF, beyond any table entry, so the whole sequence
        // gives a single '?'.
        if (c >= 0xF0) {
            len = 4;
            cp = '?';
        } else if (c >= 0xE0 && i + 2 < utf8.size()) {
            len = 3;
            cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            len = 2;
            cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
        }
        i += len;
        if (cp < 0x80) {
            out += char(cp);
            continue;
        }
        char mapped = '?';
        // Searches the table backwards, from code point to index: 0x00E9 is found at 14 and gives
        // byte 0x8E. Without a match the '?' stays.
        for (int k = 0; k < 128; ++k)
            if (kMacRomanHigh[k] == cp) mapped = char(0x80 + k);
        out += mapped;
    }
    return out;
}

}  // namespace platform

// The new object starts with one reference, which belongs to the caller. The length is counted
// once here, so code that changed utf8 later would have to count again.
CFStringRef PlatformMakeString(const std::string& utf8) {
    auto* s = new __CFString;
    s->utf8 = utf8;
    s->length = countCharacters(utf8);
    return s;
}

CFURLRef PlatformMakeURL(const std::string& path, bool isDirectory) {
    auto* u = new __CFURL;
    u->path = path;
    u->isDirectory = isDirectory;
    return u;
}

extern "C" {

CFTypeRef CFRetain(CFTypeRef cf) {
    // The reference is taken to be a CFObject without a check, so only objects derived from it may
    // be passed.
    if (cf) static_cast<const platform::CFObject*>(cf)->refs.fetch_add(1);
    return cf;
}

void CFRelease(CFTypeRef cf) {
    if (!cf) return;
    auto* obj = const_cast<platform::CFObject*>(static_cast<const platform::CFObject*>(cf));
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The virtual destructor then frees the strings of the derived type.
    if (obj->refs.fetch_sub(1) == 1) delete obj;
}

CFIndex CFGetRetainCount(CFTypeRef cf) {
    return cf ? static_cast<const platform::CFObject*>(cf)->refs.load() : 0;
}

// The first byte holds the length, so the text has at most 255 bytes and needs no final zero.
// Encodings other than UTF-8 are read as Mac Roman.
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr,
                                           CFStringEncoding encoding) {
    if (!pStr) return nullptr;
    if (encoding == kCFStringEncodingUTF8)
        return PlatformMakeString(std::string(reinterpret_cast<const char*>(pStr + 1), pStr[0]));
    return PlatformMakeString(platform::MacRomanToUtf8(pStr + 1, pStr[0]));
}

// Here the default is the other way round: all but Mac Roman is taken as UTF-8.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (!cStr) return nullptr;
    if (encoding == kCFStringEncodingMacRoman)
        return PlatformMakeString(platform::MacRomanToUtf8(
            reinterpret_cast<const unsigned char*>(cStr), std::strlen(cStr)));
    return PlatformMakeString(cStr);
}

// Characters, not bytes: a buffer sized from this can be too small for the UTF-8 text.
CFIndex CFStringGetLength(CFStringRef s) { return s ? s->length : 0; }

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    if (!s || !buffer || bufferSize <= 0) return false;
    const std::string text =
        encoding == kCFStringEncodingMacRoman ? platform::Utf8ToMacRoman(s->utf8) : s->utf8;
    // The final zero needs room too: five bytes of text need a buffer of six. Text that does not
    // fit leaves the buffer untouched instead of being cut short.
    if (CFIndex(text.size()) >= bufferSize) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// The pointer leads into the string object, so it lasts only as long as the object does.
const char* CFStringGetCStringPtr(CFStringRef s, CFStringEncoding) {
    return s ? s->utf8.c_str() : nullptr;
}

// Compares bytes, and null equals nothing, not even another null.
Boolean CFStringEqual(CFStringRef a, CFStringRef b) { return a && b && a->utf8 == b->utf8; }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, int32_t,
                                       Boolean isDirectory) {
    if (!filePath) return nullptr;
    return PlatformMakeURL(filePath->utf8, isDirectory);
}

// Makes a new string, which the caller must release separately from the URL.
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, int32_t) {
    return url ? PlatformMakeString(url->path) : nullptr;
}

}  // extern "C"
