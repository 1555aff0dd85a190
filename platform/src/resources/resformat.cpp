// resformat.cpp - the resource file container on memory buffers.
//
// Layout, every number little-endian whatever the processor:
//
//   header (24 bytes)   "ZRES", u16 format 1, u16 header size 24,
//                       u32 file type, u32 creator, u32 resource count,
//                       u32 offset of the index
//   data and names      each resource's bytes and name, anywhere between
//                       the header and the index
//   index (20 bytes a resource, it ends the file)
//                       u32 type, u16 id, u8 attributes, u8 name length,
//                       u32 name offset, u32 data offset, u32 data length
//
// The index ends the file exactly, so a truncated file or one with bytes
// appended is refused rather than half read.
#include <cstring>
#include <set>
#include <utility>

#include "platform/Resources.h"

namespace {

// Converts between a resource file's bytes and a ResourceFileContents, and likewise between string
// list bytes and a vector of strings. Parsing checks the header first, then each index entry's
// ranges and uniqueness, before copying any of that entry's bytes. Serializing checks names,
// duplicates and total size first, then writes data and names, and last the index that points back
// at them. Parsers and builders that return false leave the caller's output unchanged, with the
// reason in the optional string. The text functions at the end make types and names fit to print.
constexpr uint8_t kMagic[4] = {'Z', 'R', 'E', 'S'};
constexpr uint16_t kFormat = 1;
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kEntrySize = 20;

// Assembling numbers byte by byte keeps the format independent of the processor's byte order and
// needs no alignment, which matters because index entries can start at any offset.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

// Returns false so that a check can report and leave in one statement; a null why just drops the
// text.
bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// [offset, offset + length) lies within [lo, hi), computed without overflow.
bool within(uint64_t offset, uint64_t length, uint64_t lo, uint64_t hi) {
    // The test offset <= hi must come before hi - offset, which would otherwise wrap around. With
    // lo 24 and hi 100, offset 90 takes a length of 10 but not 11, and offset 100 takes only
    // length 0.
    return offset >= lo && offset <= hi && length <= hi - offset;
}

}  // namespace

namespace platform {

static_assert(kResourceHeaderSize == kHeaderSize);

// Needs just the first 24 bytes in memory, with the whole file's length given separately, so a
// file can be judged before it is read in full. ParseResourceFile holds everything and passes the
// same size for both.
bool CheckResourceFileHeader(const uint8_t* bytes, size_t size, uint64_t fileSize,
                             std::string* why) {
    // This comes before any byte is read, so a null pointer with size 0 ends here as too short.
    if (size < kHeaderSize || fileSize < kHeaderSize)
        return fail(why, "shorter than a resource file's header");
    if (std::memcmp(bytes, kMagic, 4) != 0) return fail(why, "not a resource file");
    if (get16(bytes + 4) != kFormat)
        return fail(why, "resource file format " + std::to_string(get16(bytes + 4)) +
                             " is not known (this system reads format 1)");
    if (get16(bytes + 6) != kHeaderSize) return fail(why, "damaged header");
    const uint64_t count = get32(bytes + 16);
    const uint64_t indexOffset = get32(bytes + 20);
    // The entries must fill the space from the index to the end exactly: with the index at 100 and
    // 3 resources, the file has to be 160 bytes long. An empty file has its index at 24 and is 24
    // bytes long. Checking indexOffset against fileSize first keeps the subtraction from wrapping.
    if (indexOffset < kHeaderSize || indexOffset > fileSize ||
        count > (fileSize - indexOffset) / kEntrySize ||
        indexOffset + count * kEntrySize != fileSize)
        return fail(why, "the index does not end the file (truncated or damaged)");
    return true;
}

bool ParseResourceFile(const uint8_t* bytes, size_t size, ResourceFileContents& out,
                       std::string* why) {
    if (!bytes && size) return fail(why, "no data");
    // After this check the index is known to lie within the buffer, so the loop below can read
    // each 20-byte entry without testing its bounds again.
    if (!CheckResourceFileHeader(bytes, size, size, why)) return false;
    const uint64_t count = get32(bytes + 16);
    const uint64_t indexOffset = get32(bytes + 20);

    // Everything is gathered in a local and moved to out at the end, so a bad entry halfway
    // through does not leave the caller with part of a file.
    ResourceFileContents contents;
    contents.fileType = get32(bytes + 8);
    contents.creator = get32(bytes + 12);
    // The header check has bounded count by the file's size, so a damaged count cannot ask for an
    // enormous reservation here.
    contents.resources.reserve(size_t(count));
    std::set<std::pair<OSType, int16_t>> seen;
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes + indexOffset + i * kEntrySize;
        ResourceEntry entry;
        entry.type = get32(e);
        // Ids are signed but stored as their 16-bit pattern: 0xFFFF reads back as -1, and
        // SerializeResourceFile casts the other way.
        entry.id = int16_t(get16(e + 4));
        entry.attributes = e[6];
        const uint32_t nameLength = e[7], nameOffset = get32(e + 8);
        const uint32_t dataOffset = get32(e + 12), dataLength = get32(e + 16);
        // Both ranges must end at or before the index. Entries may share or overlap bytes, as only
        // the outer limits are tested.
        if (!within(nameOffset, nameLength, kHeaderSize, indexOffset) ||
            !within(dataOffset, dataLength, kHeaderSize, indexOffset))
            return fail(why, "resource " + std::to_string(i + 1) + " lies outside the file");
        // Type and id together identify a resource. The resource manager looks up by that pair and
        // takes the first match, so a second one could never be reached.
        if (!seen.insert({entry.type, entry.id}).second)
            return fail(why, "resource '" + FourCCText(entry.type) + "' " +
                                 std::to_string(entry.id) + " appears twice");
        entry.name.assign(reinterpret_cast<const char*>(bytes + nameOffset), nameLength);
        entry.data.assign(bytes + dataOffset, bytes + dataOffset + dataLength);
        contents.resources.push_back(std::move(entry));
    }
    out = std::move(contents);
    return true;
}

// Works in two passes: the first checks every resource and adds up the size, the second writes. A
// resource with a 3-byte name and 10 data bytes gives 24 + 3 + 10 + 20 = 57 bytes, with the index
// at 37.
bool SerializeResourceFile(const ResourceFileContents& contents, std::vector<uint8_t>& out,
                           std::string* why) {
    uint64_t total = kHeaderSize;
    std::set<std::pair<OSType, int16_t>> seen;
    for (const auto& r : contents.resources) {
        if (r.name.size() > 255)
            return fail(why, "the name of '" + FourCCText(r.type) + "' " + std::to_string(r.id) +
                                 " is longer than 255 bytes");
        if (!seen.insert({r.type, r.id}).second)
            return fail(why, "resource '" + FourCCText(r.type) + "' " + std::to_string(r.id) +
                                 " appears twice");
        total += r.name.size() + r.data.size() + kEntrySize;
    }
    // Offsets and lengths are stored in 32 bits. This limit on the total is what makes the
    // uint32_t casts below lossless.
    if (total > UINT32_MAX) return fail(why, "a resource file cannot pass 4 GiB");

    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(total));
    bytes.insert(bytes.end(), kMagic, kMagic + 4);
    put16(bytes, kFormat);
    put16(bytes, kHeaderSize);
    put32(bytes, contents.fileType);
    put32(bytes, contents.creator);
    put32(bytes, uint32_t(contents.resources.size()));
    put32(bytes, 0);  // index offset, known below
    // The index comes after the data, so each resource's offsets are noted while its bytes are
    // written and used in the last loop. Both vectors run parallel to contents.resources.
    std::vector<uint32_t> nameOffsets, dataOffsets;
    for (const auto& r : contents.resources) {
        dataOffsets.push_back(uint32_t(bytes.size()));
        bytes.insert(bytes.end(), r.data.begin(), r.data.end());
        nameOffsets.push_back(uint32_t(bytes.size()));
        bytes.insert(bytes.end(), r.name.begin(), r.name.end());
    }
    const uint32_t indexOffset = uint32_t(bytes.size());
    // Fills in the zero written above, at bytes 20 to 23 of the header, lowest byte first like
    // put32.
    for (int shift = 0; shift < 32; shift += 8)
        bytes[20 + shift / 8] = uint8_t(indexOffset >> shift);
    for (size_t i = 0; i < contents.resources.size(); ++i) {
        const auto& r = contents.resources[i];
        put32(bytes, r.type);
        put16(bytes, uint16_t(r.id));
        bytes.push_back(r.attributes);
        bytes.push_back(uint8_t(r.name.size()));
        put32(bytes, nameOffsets[i]);
        put32(bytes, dataOffsets[i]);
        put32(bytes, uint32_t(r.data.size()));
    }
    out = std::move(bytes);
    return true;
}

// Reads a big-endian count, then strings that each follow a length byte: 00 02 02 'h' 'i' 00 gives
// "hi" and "". A list cut short yields the entries that are complete, without an error.
std::vector<std::string> ParseStringList(const uint8_t* bytes, size_t size) {
    std::vector<std::string> entries;
    if (!bytes || size < 2) return entries;
    const size_t count = size_t(bytes[0] << 8 | bytes[1]);
    size_t at = 2;
    for (size_t i = 0; i < count && at < size; ++i) {
        const size_t length = bytes[at];
        // One byte of the remaining size - at is the length byte itself, hence the - 1. The loop
        // condition at < size keeps this from wrapping.
        if (length > size - at - 1) break;
        entries.emplace_back(reinterpret_cast<const char*>(bytes + at + 1), length);
        at += 1 + length;
    }
    return entries;
}

bool BuildStringList(const std::vector<std::string>& entries, std::vector<uint8_t>& out,
                     std::string* why) {
    if (entries.size() > 0xFFFF) return fail(why, "a string list holds at most 65535 entries");
    // The count goes high byte first, unlike the numbers of the file container: 300 entries start
    // with 01 2C.
    std::vector<uint8_t> bytes{uint8_t(entries.size() >> 8), uint8_t(entries.size())};
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].size() > 255)
            return fail(why, "entry " + std::to_string(i + 1) + " is longer than 255 bytes");
        bytes.push_back(uint8_t(entries[i].size()));
        bytes.insert(bytes.end(), entries[i].begin(), entries[i].end());
    }
    out = std::move(bytes);
    return true;
}

namespace {

void appendEscaped(std::string& text, uint8_t c) {
    static const char* hex = "0123456789ABCDEF";
    text += "\\x";
    text += hex[c >> 4];
    text += hex[c & 15];
}

}  // namespace

// The highest byte becomes the first character, so 0x53545223 gives STR#. Quotes and backslashes
// are escaped as well, since messages put the result between single quotes.
std::string FourCCText(OSType type) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t c = uint8_t(type >> shift);
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '\'')
            text += char(c);
        else
            appendEscaped(text, c);
    }
    return text;
}

// Copies what can be shown and writes the rest as \xNN, one byte at a time. With keepUTF8, E2 82
// AC passes whole, while a lone E2 82 becomes \xE2\x82.
std::string PrintableText(const std::string& in, bool keepUTF8) {
    std::string text;
    text.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        const auto b = uint8_t(in[i]);
        // The length of a well-formed UTF-8 sequence starting here, or 0;
        // without keepUTF8 only ASCII passes.
        size_t n = b < 0x80                          ? 1
                   : !keepUTF8                       ? 0
                   : (b & 0xE0) == 0xC0 && b >= 0xC2 ? 2
                   : (b & 0xF0) == 0xE0              ? 3
                   : (b & 0xF8) == 0xF0 && b <= 0xF4 ? 4
                                                     : 0;
        // Setting n to 0 also ends this loop. A sequence that is cut off or has a wrong
        // continuation byte is thus treated as malformed, and the n == 3 and n == 4 checks can
        // read in[i + 1] without going past the end.
        for (size_t k = 1; k < n; ++k)
            if (i + k >= in.size() || (uint8_t(in[i + k]) & 0xC0) != 0x80) n = 0;
        if (n == 3) {
            const auto b1 = uint8_t(in[i + 1]);
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0))
                n = 0;  // overlong, surrogate
        }
        if (n == 4) {
            const auto b1 = uint8_t(in[i + 1]);
            // F0 followed by less than 90 is an overlong form, and F4 followed by 90 or more lies
            // above U+10FFFF.
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) n = 0;
        }
        // C0 and C1 control characters and DEL drive terminals too.
        const bool control = (n == 1 && (b < 0x20 || b == 0x7F)) ||
                             (n == 2 && b == 0xC2 && uint8_t(in[i + 1]) < 0xA0);
        if (n == 0 || control) {
            // A control character is escaped with all its bytes, so C2 85 becomes \xC2\x85. A
            // malformed start advances by a single byte, so a valid character right after it is
            // still recognized.
            for (size_t k = 0; k < (control ? n : 1); ++k) appendEscaped(text, uint8_t(in[i + k]));
            i += control ? n : 1;
        } else {
            text.append(in, i, n);
            i += n;
        }
    }
    return text;
}

}  // namespace platform
