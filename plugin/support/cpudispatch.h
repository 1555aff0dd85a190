// cpudispatch.h - which vector unit a row loop may use: the processor is
// probed once, on first use, and every part (the effect's row loops, the
// host's picture conversions) asks here rather than probing on its own.
// No ifunc: a resolver runs before the sanitizers' runtimes are ready.
#ifndef ZOR_CPUDISPATCH_H
#define ZOR_CPUDISPATCH_H

// The vector paths, narrowest first.
enum CpuPath : int {
    kCpuPathPortable,
    kCpuPathSSE41,
    kCpuPathAVX2,
    kCpuPathAVX512VBMI,  // AVX-512 F, BW and VBMI
    kCpuPathCount
};

// "portable", "sse41", "avx2", "avx512vbmi".
const char* CpuPathName(CpuPath path);
// Whether this processor (and its system) runs the path.
bool CpuRunsPath(CpuPath path);
// The widest of AVX-512 VBMI, AVX2 and portable that the processor runs:
// SSE4.1 is a path only where asked for.
CpuPath WidestCpuPath();
// The path the environment variable names, when set and the processor runs
// it; else fallback, with a line on stderr when the name is no path run here.
CpuPath CpuPathFromEnvironment(const char* variable, CpuPath fallback);

// The size of the processor's last-level cache as the system tells it
// (sysconf), probed once; 32 MiB when it does not say.
unsigned long CpuLastLevelCacheBytes();

#endif
