// resmanager.cpp - the chain of open resource files and their handles.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/Memory.h"
#include "platform/ModuleUnload.h"
#include "platform/Resources.h"

namespace {

// Keeps the open resource files in one chain, oldest first, and answers the classic calls from it.
// Opening parses the whole file into entries, and a handle is made for an entry only when it is
// first asked for. Changed bytes stay in the handle until writeFile or letGo copies them into the
// entry, and an update or close then rewrites the whole file. gLock guards the chain and the
// current file, while ResError and the write failure text are kept per thread, so a result has to
// be read on the thread that made the call.
constexpr size_t kMaxFileSize = platform::kMaxResourceFileSize;

// Entry and handle can differ: entry.data is what the next write will store, and the handle may
// hold later edits that captureChanges has yet to copy.
struct Resource {
    platform::ResourceEntry entry;
    Handle handle = nullptr;  // loaded copy, owned by the file while set
    bool changed = false;     // the handle holds newer bytes than entry.data
};

struct OpenFile {
    int16_t refNum = 0;
    std::string path;
    bool writable = false;
    // Set when the entries themselves differ from the file on disk, for example after an add or a
    // removal. Edits still held in a handle are tracked by Resource::changed, so anyChanged has to
    // look at both.
    bool dirty = false;
    OSType fileType = 0, creator = 0;
    std::vector<Resource> resources;
};

// Recursive because GetIndString calls GetResource with the lock already held.
std::recursive_mutex gLock;
std::vector<OpenFile>*& chainPointer() {  // oldest first
    static auto* c = new std::vector<OpenFile>;
    return c;
}
std::vector<OpenFile>& chain() { return *chainPointer(); }
// -1 means that no file is current, and no open file carries that number.
int16_t gCurrent = -1;
int16_t gNextRefNum = 1;
thread_local OSErr tlResError = noErr;
// The writer's own words for the last failed write, since an OSErr cannot
// tell a full disk from a read-only one.
thread_local std::string tlWriteFailure;

bool writeWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    tlWriteFailure.clear();
    return platform::WriteFileAtomically(path, bytes, &tlWriteFailure);
}

OSErr setError(OSErr e) { return tlResError = e; }

OpenFile* fileByRef(int16_t refNum) {
    for (auto& f : chain())
        if (f.refNum == refNum) return &f;
    return nullptr;
}

// Points into the chain, so it holds only under gLock and until a file is opened or closed or a
// resource is added or removed. A null file means nothing was found.
struct Found {
    OpenFile* file = nullptr;
    size_t index = 0;
};

Found findHandle(Handle h) {
    // Resources that are not loaded have a null handle, so without this test a null argument would
    // match the first of them.
    if (!h) return {};
    for (auto& f : chain())
        for (size_t i = 0; i < f.resources.size(); ++i)
            if (f.resources[i].handle == h) return {&f, i};
    return {};
}

Resource* findResource(OpenFile& f, ResType type, int16_t id) {
    for (auto& r : f.resources)
        if (r.entry.type == type && r.entry.id == id) return &r;
    return nullptr;
}

// The resource a handle belongs to, with ResError set: `missing` when the
// handle is no resource, wrPermErr when a change needs a writable file.
Found lookUp(Handle h, OSErr missing, bool toChange) {
    Found found = findHandle(h);
    if (!found.file) {
        setError(missing);
        return {};
    }
    if (toChange && !found.file->writable) {
        setError(wrPermErr);
        return {};
    }
    setError(noErr);
    return found;
}

// The bytes a handle holds go back into the entry before the handle leaves.
void captureChanges(Resource& r) {
    if (!r.changed || !r.handle) return;
    const Size size = GetHandleSize(r.handle);
    // The handle is dereferenced only here, at the moment of copying, and the size is asked for
    // afresh, so edits that resized the block are kept too.
    r.entry.data.assign(*r.handle, *r.handle + size);
    r.changed = false;
}

// The handle leaves its resource (its bytes kept for the next update) and
// is given back; nil when it was no resource.
Handle letGo(Handle h) {
    Found found = lookUp(h, resNotFound, false);
    if (!found.file) return nullptr;
    Resource& r = found.file->resources[found.index];
    // This must come before captureChanges, which clears changed. Otherwise the file would no
    // longer count as changed and the bytes would never be written.
    if (r.changed) found.file->dirty = true;
    captureChanges(r);
    // With the handle gone, the next request for this resource loads a fresh copy from entry.data.
    // The block itself is left alone: ReleaseResource disposes of it, and DetachResource leaves it
    // to the caller.
    r.handle = nullptr;
    return h;
}

// Asking again returns the same handle, so all callers share one copy. Callers set noErr before
// calling, because a failure here overwrites it with memFullErr.
Handle load(Resource& r) {
    if (r.handle) return r.handle;
    Handle h = NewHandle(Size(r.entry.data.size()));
    if (!h) {
        setError(memFullErr);
        return nullptr;
    }
    // An empty resource still gets a handle, but the copy is skipped because data() of an empty
    // vector may be null.
    if (!r.entry.data.empty()) std::memcpy(*h, r.entry.data.data(), r.entry.data.size());
    r.handle = h;
    return h;
}

// noErr, permErr or ioErr for a file that cannot be read, mapReadErr for
// one too big to be a resource file.
OSErr readWhole(const std::string& path, std::vector<uint8_t>& out) {
    if (::access(path.c_str(), R_OK) != 0) return errno == EACCES ? permErr : ioErr;
    // A FIFO or a device is no resource file; opening a FIFO to read it
    // would wait for a writer that may never come.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return ioErr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return ioErr;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return ioErr;
    // The limit is applied before the resize, so an oversized file costs no memory.
    if (size_t(size) > kMaxFileSize) return mapReadErr;
    in.seekg(0);
    out.resize(size_t(size));
    return in.read(reinterpret_cast<char*>(out.data()), size) ? noErr : ioErr;
}

OSErr writeFile(OpenFile& f) {
    platform::ResourceFileContents contents;
    contents.fileType = f.fileType;
    contents.creator = f.creator;
    // Every entry is copied, not just the changed ones, since the container is always written as a
    // whole. Capturing first brings edits still held in handles up to date.
    for (auto& r : f.resources) {
        captureChanges(r);
        contents.resources.push_back(r.entry);
    }
    // The captured changes now live only in the entries: until the write
    // succeeds the file still has changes to write (a failed update is
    // tried again at the close).
    f.dirty = true;
    std::vector<uint8_t> bytes;
    if (!platform::SerializeResourceFile(contents, bytes, &tlWriteFailure) ||
        !writeWhole(f.path, bytes))
        return ioErr;
    f.dirty = false;
    return noErr;
}

// Without a change, UpdateResFile and CloseResFile do not touch the file on disk.
bool anyChanged(const OpenFile& f) {
    return f.dirty || std::any_of(f.resources.begin(), f.resources.end(),
                                  [](const Resource& r) { return r.changed; });
}

// Returns null with ResError already set, so a caller only has to leave.
OpenFile* writableCurrent() {
    OpenFile* f = fileByRef(gCurrent);
    if (!f) {
        setError(resFNotFound);
        return nullptr;
    }
    if (!f->writable) {
        setError(wrPermErr);
        return nullptr;
    }
    return f;
}

}  // namespace

extern "C" {

OSErr ResError(void) { return tlResError; }

}  // extern "C"

std::string platform::LastResourceWriteFailure() { return tlWriteFailure; }

extern "C" {

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode) {
    std::lock_guard g(gLock);
    const std::string path = spec ? FSSpecPath(*spec) : "";
    if (path.empty()) {
        setError(spec ? dirNFErr : paramErr);
        return;
    }
    struct stat st {};
    // lstat does not follow links, so even a link that leads nowhere counts as a name in use and
    // gives dupFNErr.
    if (::lstat(path.c_str(), &st) == 0) {
        setError(dupFNErr);
        return;
    }
    platform::ResourceFileContents empty;
    empty.fileType = fileType;
    empty.creator = creator;
    std::vector<uint8_t> bytes;
    platform::SerializeResourceFile(empty, bytes);
    setError(writeWhole(path, bytes) ? noErr : ioErr);
}

int16_t FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
    std::lock_guard g(gLock);
    const std::string path = spec ? FSSpecPath(*spec) : "";
    if (path.empty()) {
        setError(spec ? dirNFErr : paramErr);
        return -1;
    }
    // Opening a path a second time makes the open file current and returns its existing number,
    // leaving its permission as it was. This keeps two sets of entries from being written over one
    // another. Paths are compared as text.
    for (auto& f : chain()) {
        if (f.path == path) {
            gCurrent = f.refNum;
            setError(noErr);
            return f.refNum;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        setError(fnfErr);
        return -1;
    }
    const bool canWrite = ::access(path.c_str(), W_OK) == 0;
    // Only an explicit request to write fails on a read-only file. Permissions other than
    // fsRdPerm, fsWrPerm and fsRdWrPerm open it read-only instead, as f.writable below works out.
    if ((permission == fsWrPerm || permission == fsRdWrPerm) && !canWrite) {
        setError(permErr);
        return -1;
    }
    std::vector<uint8_t> bytes;
    platform::ResourceFileContents contents;
    if (!S_ISREG(st.st_mode)) {
        setError(permErr);  // a directory or device is not a file we open
        return -1;
    }
    if (const OSErr e = readWhole(path, bytes); e != noErr) {
        setError(e);
        return -1;
    }
    if (!platform::ParseResourceFile(bytes.data(), bytes.size(), contents)) {
        setError(mapReadErr);
        return -1;
    }
    OpenFile f;
    f.refNum = gNextRefNum++;
    // After 32767 the counter wraps to a negative value and is set back to 1, so a reference
    // number is never 0 or negative and cannot be mistaken for the -1 of a failed open.
    if (gNextRefNum <= 0) gNextRefNum = 1;
    f.path = path;
    f.writable = permission != fsRdPerm && canWrite;
    f.fileType = contents.fileType;
    f.creator = contents.creator;
    for (auto& e : contents.resources) f.resources.push_back({std::move(e), nullptr, false});
    chain().push_back(std::move(f));
    gCurrent = chain().back().refNum;
    setError(noErr);
    return gCurrent;
}

void UseResFile(int16_t refNum) {
    std::lock_guard g(gLock);
    if (!fileByRef(refNum)) {
        setError(resFNotFound);
        return;
    }
    gCurrent = refNum;
    setError(noErr);
}

int16_t CurResFile(void) {
    std::lock_guard g(gLock);
    return gCurrent;
}

void UpdateResFile(int16_t refNum) {
    std::lock_guard g(gLock);
    OpenFile* f = fileByRef(refNum);
    if (!f) {
        setError(resFNotFound);
        return;
    }
    if (!anyChanged(*f)) {
        setError(noErr);
        return;
    }
    setError(f->writable ? writeFile(*f) : OSErr(wrPermErr));
}

void CloseResFile(int16_t refNum) {
    std::lock_guard g(gLock);
    auto& c = chain();
    auto it =
        std::find_if(c.begin(), c.end(), [&](const OpenFile& f) { return f.refNum == refNum; });
    if (it == c.end()) {
        setError(resFNotFound);
        return;
    }
    OSErr result = noErr;
    // The write must come before the handles are disposed of, as it reads changed bytes out of
    // them. The file leaves the chain even when writing fails, and the error is then in ResError.
    if (anyChanged(*it)) result = it->writable ? writeFile(*it) : OSErr(wrPermErr);
    for (auto& r : it->resources)
        if (r.handle) DisposeHandle(r.handle);
    c.erase(it);
    // If the current file was the one closed, the most recently opened of the rest takes over.
    if (gCurrent == refNum) gCurrent = c.empty() ? -1 : c.back().refNum;
    setError(result);
}

// Looks in the current file alone; GetResource also goes on to the older ones.
Handle Get1Resource(ResType theType, int16_t theID) {
    std::lock_guard g(gLock);
    OpenFile* f = fileByRef(gCurrent);
    Resource* r = f ? findResource(*f, theType, theID) : nullptr;
    if (!r) {
        setError(f ? resNotFound : resFNotFound);
        return nullptr;
    }
    setError(noErr);
    return load(*r);
}

Handle GetResource(ResType theType, int16_t theID) {
    std::lock_guard g(gLock);
    auto& c = chain();
    // Walking the chain in reverse starts at the current file and moves toward the oldest. With
    // files 1, 2 and 3 open and 2 current, it searches 2, then 1, and never 3. With no current
    // file, cur is rend() and the result is resNotFound.
    auto cur =
        std::find_if(c.rbegin(), c.rend(), [](const OpenFile& f) { return f.refNum == gCurrent; });
    for (auto it = cur; it != c.rend(); ++it) {
        if (Resource* r = findResource(*it, theType, theID)) {
            setError(noErr);
            return load(*r);
        }
    }
    setError(resNotFound);
    return nullptr;
}

void AddResource(Handle theData, ResType theType, int16_t theID, ConstStr255Param name) {
    std::lock_guard g(gLock);
    OpenFile* f = writableCurrent();
    if (!f) return;
    (void)GetHandleSize(theData);
    // MemError reports on the GetHandleSize call just above, so no memory call may come between
    // them. A handle that already belongs to a resource is refused, since two owners would both
    // dispose of it.
    if (!theData || MemError() != noErr || findHandle(theData).file ||
        findResource(*f, theType, theID)) {
        setError(addResFailed);
        return;
    }
    Resource r;
    r.entry.type = theType;
    r.entry.id = theID;
    if (name) r.entry.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    // The file now owns the handle. entry.data stays empty until captureChanges, so changed must
    // be set for the bytes to be written.
    r.handle = theData;
    r.changed = true;
    f->resources.push_back(std::move(r));
    f->dirty = true;
    setError(noErr);
}

void RemoveResource(Handle theResource) {
    std::lock_guard g(gLock);
    Found found = lookUp(theResource, rmvResFailed, true);
    if (!found.file) return;
    // The entry goes but the handle is not disposed of, so it belongs to the caller from here on.
    found.file->resources.erase(found.file->resources.begin() + long(found.index));
    found.file->dirty = true;
}

void ReleaseResource(Handle theResource) {
    std::lock_guard g(gLock);
    if (Handle h = letGo(theResource)) DisposeHandle(h);
}

void DetachResource(Handle theResource) {
    std::lock_guard g(gLock);
    letGo(theResource);
}

void ChangedResource(Handle theResource) {
    std::lock_guard g(gLock);
    Found found = lookUp(theResource, resNotFound, true);
    // Only marks the resource. The bytes are copied when the file is written or the handle is let
    // go, so edits made after this call are included.
    if (found.file) found.file->resources[found.index].changed = true;
}

void GetResInfo(Handle theResource, int16_t* theID, ResType* theType, Str255 name) {
    std::lock_guard g(gLock);
    Found found = lookUp(theResource, resNotFound, false);
    if (!found.file) return;
    const auto& e = found.file->resources[found.index].entry;
    if (theID) *theID = e.id;
    if (theType) *theType = e.type;
    if (name) {
        name[0] = uint8_t(e.name.size());
        // The name fits behind its length byte, because names come from a Str255 or from a file's
        // one-byte length and cannot exceed 255 bytes.
        std::memcpy(name + 1, e.name.data(), e.name.size());
    }
    setError(noErr);
}

int16_t Count1Resources(ResType theType) {
    std::lock_guard g(gLock);
    OpenFile* f = fileByRef(gCurrent);
    if (!f) {
        setError(resFNotFound);
        return 0;
    }
    setError(noErr);
    return int16_t(std::count_if(f->resources.begin(), f->resources.end(),
                                 [&](const Resource& r) { return r.entry.type == theType; }));
}

void GetIndString(Str255 theString, int16_t strListID, int16_t index) {
    if (!theString) return;
    // The string is emptied first, so every early return below leaves a valid empty string.
    theString[0] = 0;
    std::lock_guard g(gLock);
    // Searches from the current file back through the older ones. The list stays loaded afterward
    // and is parsed again on each call.
    Handle h = GetResource(kStringListType, strListID);
    if (!h || index < 1) return;
    const auto entries =
        platform::ParseStringList(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)));
    if (size_t(index) > entries.size()) {
        setError(resNotFound);
        return;
    }
    // Indexes count from 1, so index 1 is entries[0].
    const std::string& s = entries[size_t(index - 1)];
    theString[0] = uint8_t(s.size());
    std::memcpy(theString + 1, s.data(), s.size());
}

}  // extern "C"

// Frees the chain alone. Writing changes and disposing of handles happen in CloseResFile, which
// cannot run after this because chain() then has nothing to refer to.
void ReleaseResourceChainForUnload() {
    delete chainPointer();
    chainPointer() = nullptr;
}
