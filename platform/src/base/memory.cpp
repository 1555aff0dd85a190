// memory.cpp - memory blocks and handles.
//
// Blocks are tracked in a table so that GetPtrSize can answer for any block
// and a pointer that was never handed out is refused instead of freed.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/Memory.h"
#include "platform/ModuleUnload.h"

namespace {

// Hands out plain blocks and handles and records each in one locked table, which the dispose and
// size calls consult before touching memory. A handle is the address of the master field in a
// small heap record, so the data behind it can be replaced while the handle keeps its value. These
// calls leave a result code in a per-thread variable, to be read with MemError before the next one
// on that thread.
struct HandleBlock {
    Ptr master = nullptr;  // must stay first: a Handle points here
    Size size = 0;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<const void*, Size> ptrs;
    std::unordered_map<const void*, HandleBlock*> handles;
};

// Returns the pointer by reference so that ReleaseMemoryTableForUnload can null it. The
// initializer runs once, so no new table is made after that.
Registry*& registryPointer() {
    static Registry* r = new Registry;  // lives to the end, after static destructors
    return r;
}
Registry& registry() { return *registryPointer(); }

thread_local OSErr tlMemError = noErr;

// Negative sizes are refused before the cast to size_t: -1 plus the extra byte would wrap to a
// request for 0 bytes. NewPtr(0) allocates 1 byte and records 0.
Ptr allocate(Size byteCount, bool clear) {
    if (byteCount < 0) {
        tlMemError = paramErr;
        return nullptr;
    }
    // A zero-sized block is still a distinct block.
    void* p = clear ? std::calloc(1, size_t(byteCount) + 1) : std::malloc(size_t(byteCount) + 1);
    if (!p) {
        tlMemError = memFullErr;
        return nullptr;
    }
    {
        auto& r = registry();
        std::lock_guard g(r.lock);
        r.ptrs[p] = byteCount;
    }
    tlMemError = noErr;
    return static_cast<Ptr>(p);
}

// The lock ends with the lookup and callers use the record without it, so a handle must not be
// disposed of or resized on another thread meanwhile.
HandleBlock* findHandle(Handle h) {
    auto& r = registry();
    std::lock_guard g(r.lock);
    auto it = r.handles.find(h);
    return it == r.handles.end() ? nullptr : it->second;
}

Handle allocateHandle(Size byteCount, bool clear) {
    if (byteCount < 0) {
        tlMemError = paramErr;
        return nullptr;
    }
    auto* block = new (std::nothrow) HandleBlock;
    void* data =
        block ? (clear ? std::calloc(1, size_t(byteCount) + 1) : std::malloc(size_t(byteCount) + 1))
              : nullptr;
    if (!data) {
        delete block;
        tlMemError = memFullErr;
        return nullptr;
    }
    block->master = static_cast<Ptr>(data);
    block->size = byteCount;
    auto h = reinterpret_cast<Handle>(&block->master);
    {
        auto& r = registry();
        std::lock_guard g(r.lock);
        r.handles[h] = block;
    }
    tlMemError = noErr;
    return h;
}

}  // namespace

extern "C" {

Ptr NewPtr(Size byteCount) { return allocate(byteCount, false); }
Ptr NewPtrClear(Size byteCount) { return allocate(byteCount, true); }

void DisposePtr(Ptr p) {
    if (!p) {
        tlMemError = noErr;
        return;
    }
    auto& r = registry();
    {
        std::lock_guard g(r.lock);
        // The entry goes before the memory does. Freed first, the address could be reused and
        // registered by another thread, whose entry this would then erase.
        if (r.ptrs.erase(p) == 0) {
            tlMemError = paramErr;  // not ours, or freed already
            return;
        }
    }
    std::free(p);
    tlMemError = noErr;
}

Size GetPtrSize(Ptr p) {
    if (!p) {
        tlMemError = nilHandleErr;
        return 0;
    }
    auto& r = registry();
    std::lock_guard g(r.lock);
    auto it = r.ptrs.find(p);
    if (it == r.ptrs.end()) {
        tlMemError = paramErr;
        return 0;
    }
    tlMemError = noErr;
    return it->second;
}

Handle NewHandle(Size byteCount) { return allocateHandle(byteCount, false); }
Handle NewHandleClear(Size byteCount) { return allocateHandle(byteCount, true); }

void DisposeHandle(Handle h) {
    if (!h) {
        tlMemError = noErr;
        return;
    }
    HandleBlock* block = nullptr;
    {
        auto& r = registry();
        std::lock_guard g(r.lock);
        auto it = r.handles.find(h);
        if (it == r.handles.end()) {
            tlMemError = paramErr;
            return;
        }
        block = it->second;
        r.handles.erase(it);
    }
    std::free(block->master);
    delete block;
    tlMemError = noErr;
}

Size GetHandleSize(Handle h) {
    HandleBlock* block = h ? findHandle(h) : nullptr;
    if (!block) {
        tlMemError = h ? paramErr : nilHandleErr;
        return 0;
    }
    tlMemError = noErr;
    return block->size;
}

void SetHandleSize(Handle h, Size newSize) {
    HandleBlock* block = h ? findHandle(h) : nullptr;
    if (!block || newSize < 0) {
        tlMemError = block ? paramErr : nilHandleErr;
        return;
    }
    // If realloc fails, the old data, master and size stay as they were. If it succeeds the data
    // may have moved, so a pointer read from *h earlier must be read again.
    void* grown = std::realloc(block->master, size_t(newSize) + 1);
    if (!grown) {
        tlMemError = memFullErr;
        return;
    }
    // Growing from 10 to 16 bytes clears bytes 10 to 15, even for a handle made by NewHandle.
    if (newSize > block->size)
        std::memset(static_cast<char*>(grown) + block->size, 0, size_t(newSize - block->size));
    block->master = static_cast<Ptr>(grown);
    block->size = newSize;
    tlMemError = noErr;
}

// Blocks never move here, so locking has nothing to do.
void HLock(Handle) { tlMemError = noErr; }
void HUnlock(Handle) { tlMemError = noErr; }

OSErr MemError(void) { return tlMemError; }

void BlockMoveData(const void* src, void* dst, Size count) {
    if (count > 0) std::memmove(dst, src, size_t(count));
}

}  // extern "C"

int64_t PlatformLivePtrCount() {
    auto& r = registry();
    std::lock_guard g(r.lock);
    return int64_t(r.ptrs.size());
}

// The maps hold plain pointers, so blocks still listed are not freed with the table. No call that
// reaches registry() may follow, since the pointer is now null.
void ReleaseMemoryTableForUnload() {
    delete registryPointer();
    registryPointer() = nullptr;
}
