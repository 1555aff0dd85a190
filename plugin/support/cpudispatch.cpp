// cpudispatch.cpp - the processor probed once.
#include "cpudispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <unistd.h>

#include "platform/Resources.h"

namespace {

// Indexed by CpuPath, so the order must match the enum. CpuPathFromEnvironment compares against
// these same strings, so changing one changes what users have to type.
const char* const kNames[kCpuPathCount] = {"portable", "sse41", "avx2", "avx512vbmi"};

struct Probe {
    // Portable starts as true and is not probed. On processors other than x86 the constructor
    // changes nothing, so it stays the one path available.
    bool runs[kCpuPathCount] = {true, false, false, false};
    Probe() {
#if defined(__x86_64__) || defined(__i386__)
        // Set up here rather than trusted to have run: the builtins below
        // read what it fills in.
        __builtin_cpu_init();
        runs[kCpuPathSSE41] = __builtin_cpu_supports("sse4.1");
        runs[kCpuPathAVX2] = __builtin_cpu_supports("avx2");
        // The path counts as runnable when the three extensions are present together; AVX-512 F
        // without VBMI leaves it false.
        runs[kCpuPathAVX512VBMI] = __builtin_cpu_supports("avx512f") &&
                                   __builtin_cpu_supports("avx512bw") &&
                                   __builtin_cpu_supports("avx512vbmi");
#endif
    }
};

// A function-local static is built on the first call, with concurrent first callers waiting for
// it, so this also works during the start-up of other static objects.
const Probe& probe() {
    static const Probe once;
    return once;
}

}  // namespace

const char* CpuPathName(CpuPath path) {
    return path >= 0 && path < kCpuPathCount ? kNames[path] : "unknown";
}

// The range test comes first because path indexes the array; kCpuPathCount itself gives false.
bool CpuRunsPath(CpuPath path) { return path >= 0 && path < kCpuPathCount && probe().runs[path]; }

CpuPath WidestCpuPath() {
    // Tried widest first. A processor with SSE4.1 but no AVX2 gets the portable path.
    for (CpuPath p : {kCpuPathAVX512VBMI, kCpuPathAVX2})
        if (CpuRunsPath(p)) return p;
    return kCpuPathPortable;
}

unsigned long CpuLastLevelCacheBytes() {
    static const unsigned long bytes = [] {
        for (int level : {_SC_LEVEL4_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
            const long size = sysconf(level);
            // sysconf gives 0 or -1 for a level it does not know, so the search moves on to the
            // next smaller cache.
            if (size > 0) return (unsigned long)size;
        }
        return 32ul << 20;
    }();
    return bytes;
}

// An unset or empty variable gives the fallback silently. The fallback is returned without being
// probed, so the caller must pass a path that this processor runs.
CpuPath CpuPathFromEnvironment(const char* variable, CpuPath fallback) {
    const char* asked = std::getenv(variable);
    if (!asked || !*asked) return fallback;
    // The match is exact and case-sensitive. A known name whose path cannot run here, such as
    // "avx2" without AVX2, ends in the message below like a misspelled one.
    for (int p = 0; p < kCpuPathCount; ++p)
        if (std::strcmp(asked, kNames[p]) == 0 && CpuRunsPath(CpuPath(p))) return CpuPath(p);
    std::fprintf(stderr,
                 "Zorvane: %s=%s is not a path this processor runs "
                 "(portable, sse41, avx2, avx512vbmi); using %s\n",
                 variable, platform::PrintableText(asked, true).c_str(), CpuPathName(fallback));
    return fallback;
}
