// The layout reader on arbitrary bytes: a broken file must come back as an
// error with a reason, never a crash, and every window of a file it accepts
// must be made, drawn and disposed of.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Toolkit.h"

namespace {

// The custom class the project's own layouts name, so their windows are made.
OSStatus drawNothing(EventHandlerCallRef, EventRef, void*) { return noErr; }

// The reader takes a path: the input goes into a file in memory, named
// through /proc, so no run leaves a scratch file behind.
std::string scratchFile() {
    static const std::string path = [] {
        const int fd = memfd_create("fuzz-layout", 0);
        if (fd < 0) std::abort();
        static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
        for (const char* id :
             {"net.kelzo.clip", "net.kelzo.color", "net.kelzo.toolkitgallery.tracker"}) {
            CFStringRef s = CFStringCreateWithCString(nullptr, id, kCFStringEncodingUTF8);
            RegisterToolboxObjectClass(s, nullptr, 1, kDraw, drawNothing, nullptr, nullptr);
            CFRelease(s);
        }
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = scratchFile();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
    IBNibRef nib = nullptr;
    const OSStatus err = CreateNibReferenceWithPath(path.c_str(), &nib);
    if (err != noErr) {
        if (nib || !*ToolkitLastError()) std::abort();  // refused: nothing made, a reason given
        return 0;
    }
    // The window names are in the file; try the ones the project uses and a few others.
    for (const char* name :
         {"w", "about", "gallery", "configNTSC", "configPAL", "configHD", "probe"}) {
        CFStringRef s = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
        WindowRef w = nullptr;
        if (CreateWindowFromNib(nib, s, &w) == noErr) {
            Rect r{};
            GetWindowBounds(w, kWindowContentRgn, &r);
            // Drawing costs time in proportion to the area: small windows only.
            if (int64_t(r.right - r.left) * (r.bottom - r.top) <= (1 << 20)) DrawControls(w);
            DisposeWindow(w);
        }
        CFRelease(s);
    }
    DisposeNibReference(nib);
    return 0;
}
