// main.cpp - hyhost: a video host for filter plug-ins.
#include <malloc.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "commands.h"
#include "platform/Resources.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const Command kCommands[] = {
    {"info", RunInfo, "describe the plug-in: type, flags, sliders, button, group"},
    {"render", RunRender, "render a clip through the plug-in"},
    {"thumbnail", RunThumbnail, "render the plug-in's placeholder frame to a PNG"},
    {"configure", RunConfigure, "press the plug-in's custom button: its settings window on a clip"},
    {"gallery", RunGallery, "open the window toolkit's gallery"},
};

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: hyhost COMMAND [OPTIONS]\n\n"
                 "A host for video filter plug-ins: loads a plug-in bundle (by default\n"
                 "Zorvane.bundle beside hyhost, else in ../lib/zorvane/ of an installed\n"
                 "hyhost) and feeds it real video.\n\n"
                 "commands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n'hyhost COMMAND --help' tells more about each; 'hyhost --version' prints\n"
                 "the version.\n");
}

// Under an address-space limit (ulimit -v) a stack that grows late may find
// no room: the process then dies of SIGSEGV deep inside a library (libvorbis
// takes its work space on the stack) instead of failing an allocation. The
// main thread's stack is grown by a megabyte here, while there is room; the
// other threads get theirs whole when they start.
[[gnu::noinline]] void growStackNow() {
    volatile char pad[1 << 20];
    for (size_t i = 0; i < sizeof pad; i += 4096) pad[i] = 0;
}

bool isOutOfResources(const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again ||
           e.code() == std::errc::not_enough_memory;
}

// A worker thread whose allocation fails has no caller to tell: the
// process ends with the status of running out of memory, not by abort.
[[noreturn]] void onTerminate() {
    const char* what = "hyhost: stopped by an unexpected error\n";
    int status = 134;
    try {
        if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        what = "hyhost: out of memory\n";
        status = kExitOutOfMemory;
    } catch (const std::system_error& e) {
        if (isOutOfResources(e)) {
            what = "hyhost: out of memory: no memory to start a thread\n";
            status = kExitOutOfMemory;
        }
    } catch (...) {
    }
    if (status != kExitOutOfMemory) std::abort();
    (void)!write(STDERR_FILENO, what, std::strlen(what));
    _exit(status);
}

int runCommand(const Command& c, int argc, char** argv) {
    // Out of memory anywhere on this thread unwinds to here, so that every
    // output on the way removes its unfinished files.
    try {
        return c.run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "hyhost: out of memory\n");
    } catch (const std::system_error& e) {
        if (!isOutOfResources(e)) throw;
        std::fprintf(stderr, "hyhost: out of memory: no memory to start a thread\n");
    }
    return kExitOutOfMemory;
}

}  // namespace

int main(int argc, char** argv) {
    // Frames of megabytes are made on one thread and freed on another. With
    // glibc's arena per thread, each thread's arena keeps its own freed
    // frames, which added tens of megabytes to a render's peak; one arena
    // costs no measurable time here.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of a megabyte and more (frames, pictures, the decoder's
    // buffers) get mappings of their own and go back to the system when
    // freed. glibc would otherwise move its threshold up past them after the
    // first was freed and keep them in its heap, where a render's end, which
    // frees the clip's side beside the output's last frames, could give
    // nothing back, and the process's exit freed all of it on the way out:
    // 20 to 40 ms here. The big blocks are made once and reused, so the
    // mappings add few page faults (some 5% more in a 1080p render).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // A file size limit (ulimit -f) would end the process at the write past
    // it, leaving its temporary files behind; ignored, that write fails with
    // EFBIG, and whatever was writing fails in words and cleans up.
    std::signal(SIGXFSZ, SIG_IGN);
    std::set_terminate(onTerminate);
    growStackNow();
    if (argc < 2) {
        usage(stderr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        usage(stdout);
        return kExitOK;
    }
    if (name == "--version") {
        std::printf("hyhost %s\n", ZOR_VERSION);
        return kExitOK;
    }
    for (const Command& c : kCommands)
        if (name == c.name) return runCommand(c, argc - 1, argv + 1);
    std::fprintf(stderr, "hyhost: unknown command '%s'\n\n",
                 platform::PrintableText(name, true).c_str());
    usage(stderr);
    return kExitUsage;
}
