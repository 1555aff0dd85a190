// Resources.h - resource files: typed, numbered, named blocks of bytes.
//
// Open resource files form a chain. The most recently opened file is the
// current one; GetResource searches from the current file towards the
// older ones, Get1Resource searches the current file only. Closing the
// current file makes the most recently opened of the others current.
//
// A resource handle belongs to the file it came from until it is detached
// or removed; ReleaseResource and CloseResFile dispose of it. Changes reach
// the disk at UpdateResFile or CloseResFile, as one atomic replacement of
// the whole file (see WriteFileAtomically).
//
// Below the platform calls are the reader and writer of the container on
// memory buffers (for tools, tests and the fuzzer) and the string-list
// helpers.
#ifndef PLATFORM_RESOURCES_H
#define PLATFORM_RESOURCES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Types.h"

extern "C" {

typedef OSType ResType;
typedef int8_t SInt8;

enum : SInt8 {
    fsCurPerm = 0,
    fsRdPerm = 1,
    fsWrPerm = 2,
    fsRdWrPerm = 3
};
enum : OSType {
    kStringListType = 0x53545223 /* 'STR#' */
};

// Makes an empty resource file; dupFNErr (through ResError) when the file
// exists already.
void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag);
// Opens the file into the chain and makes it current; -1 on an error
// (fnfErr, mapReadErr for a file that is not a readable resource file,
// permErr). Opening a file that is open already gives its number again.
int16_t FSpOpenResFile(const FSSpec* spec, SInt8 permission);
void UseResFile(int16_t refNum);
int16_t CurResFile(void);
OSErr ResError(void);
void UpdateResFile(int16_t refNum);
void CloseResFile(int16_t refNum);

Handle Get1Resource(ResType theType, int16_t theID);
Handle GetResource(ResType theType, int16_t theID);
// The handle becomes the current file's resource; addResFailed when it is
// nil, a resource already, or the file has one of that type and number.
void AddResource(Handle theData, ResType theType, int16_t theID, ConstStr255Param name);
// Takes the resource out of its file; the handle becomes the caller's.
void RemoveResource(Handle theResource);
// The resource's handle is disposed of; a later get reads it again.
void ReleaseResource(Handle theResource);
// The handle becomes the caller's; the resource stays in its file.
void DetachResource(Handle theResource);
// Marks a resource whose handle the caller changed, so updates write it.
void ChangedResource(Handle theResource);
void GetResInfo(Handle theResource, int16_t* theID, ResType* theType, Str255 name);
int16_t Count1Resources(ResType theType);

// Entry index (from 1) of the 'STR#' list strListID, found along the chain;
// an empty string when the list or the entry is missing.
void GetIndString(Str255 theString, int16_t strListID, int16_t index);

}  // extern "C"

namespace platform {

struct ResourceEntry {
    OSType type = 0;
    int16_t id = 0;
    uint8_t attributes = 0;
    std::string name;  // at most 255 bytes
    std::vector<uint8_t> data;
};

struct ResourceFileContents {
    OSType fileType = 0;
    OSType creator = 0;
    std::vector<ResourceEntry> resources;
};

// Reads a whole resource file from memory. Every count, offset and length is
// checked against the buffer; anything that does not fit, or two resources
// of the same type and number, gives false and a reason.
bool ParseResourceFile(const uint8_t* bytes, size_t size, ResourceFileContents& out,
                       std::string* why = nullptr);
// The size of a resource file's header, and whether the header's first
// headerSize bytes (all of them, when the file has them) can begin a
// resource file of fileSize bytes: a reader checks it before it reads more.
constexpr size_t kResourceHeaderSize = 24;
// A resource file bigger than this is not one of ours; refusing it keeps a
// stray huge file from being read into memory whole.
constexpr size_t kMaxResourceFileSize = 64u << 20;
bool CheckResourceFileHeader(const uint8_t* header, size_t headerSize, uint64_t fileSize,
                             std::string* why = nullptr);
// The file's bytes; false (with a reason) when a name is longer than 255
// bytes, a type and number repeat or the file would pass 4 GiB.
bool SerializeResourceFile(const ResourceFileContents& contents, std::vector<uint8_t>& out,
                           std::string* why = nullptr);

// Replaces path with bytes so that a crash at any moment leaves the old file
// or the new one: a temporary file in the same directory, written, flushed,
// renamed over the target, then the directory flushed.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string* why = nullptr);

// Why this thread's last write of a resource file failed (FSpCreateResFile,
// UpdateResFile, CloseResFile), in the writer's words naming the file ("cannot
// write …: No space left on device"); "" when no write was tried or it went
// through. A refusal before any write (a file opened read-only) leaves it.
std::string LastResourceWriteFailure();

// 'STR#' data: a 16-bit big-endian count, then that many short strings.
// The parse stops at the first entry that does not fit.
std::vector<std::string> ParseStringList(const uint8_t* bytes, size_t size);
bool BuildStringList(const std::vector<std::string>& entries, std::vector<uint8_t>& out,
                     std::string* why = nullptr);

std::string FourCCText(OSType type);  // 'STR#' -> "STR#", unprintable bytes as \xHH
// Text safe to print on a terminal: control characters (C0, C1, DEL) and
// bytes that are not ASCII as \xHH. With keepUTF8, well-formed UTF-8 passes
// as it is (file names, layout texts): only bytes that are not are escaped.
std::string PrintableText(const std::string& text, bool keepUTF8 = false);

}  // namespace platform

#endif
