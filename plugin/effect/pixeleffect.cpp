// pixeleffect.cpp - the CMY pixel effect.
//
// The three factors are turned into three 256-entry tables once per call;
// the row loop then only looks bytes up, with the widest vector unit the
// processor has. Rows outside the effect rectangle, and the parts of rows
// beside it, are copied whole.
#include "pixeleffect.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gworldutils.h"
#include "pixeleffect_paths.h"
#include "platform/ColorPicker.h"
#include "support/cpudispatch.h"

namespace {

// Where each byte of a pixel (alpha, red, green, blue in memory) sits in the
// pixel read as one native 32-bit word.
constexpr bool kLittle = std::endian::native == std::endian::little;
constexpr int kAlphaShift = kLittle ? 0 : 24;
constexpr int kRedShift = kLittle ? 8 : 16;
constexpr int kGreenShift = kLittle ? 16 : 8;
constexpr int kBlueShift = kLittle ? 24 : 0;
constexpr uint32_t kAlphaMask = 0xFFu << kAlphaShift;

// One component times its factor, held to 16 bits as the effect does it.
uint16_t scaleComponent(uint16_t component, double factor) {
    const int32_t t = int32_t(std::trunc(double(component) * factor));
    return uint32_t(t) > 65535u ? uint16_t(65535) : uint16_t(t);
}

const char* const kPathNames[kEffectPathCount] = {"portable", "sse41", "avx2", "avx512vbmi"};

// The effect's paths are the processor's, numbered alike.
static_assert(int(kEffectPathPortable) == kCpuPathPortable &&
              int(kEffectPathSSE41) == kCpuPathSSE41 && int(kEffectPathAVX2) == kCpuPathAVX2 &&
              int(kEffectPathAVX512VBMI) == kCpuPathAVX512VBMI &&
              int(kEffectPathCount) == kCpuPathCount);

// The vector loops are built where the probe can find their units (x86).
bool processorRuns(EffectPath thePath) { return CpuRunsPath(CpuPath(thePath)); }

// The path of the first call: the one ZOR_EFFECT_PATH names when this
// processor runs it, else the fastest it runs. The SSE4.1 loop needs four
// times the instructions of the AVX2 one for a pixel and is slower than the
// portable loop's three table loads, so it runs only when asked for.
EffectPath firstPath() {
    return EffectPath(CpuPathFromEnvironment("ZOR_EFFECT_PATH", WidestCpuPath()));
}

std::atomic<int>& pathInUse() {
    static std::atomic<int> path{firstPath()};
    return path;
}

// The width of a path's stores, to which its streaming row aligns them; 0
// for the portable path, which does not stream.
uintptr_t streamAlignment(EffectPath thePath) {
    switch (thePath) {
        case kEffectPathSSE41: return 16;
        case kEffectPathAVX2: return 32;
        case kEffectPathAVX512VBMI: return 64;
        default: return 0;
    }
}

// The vector loops do what they can of a span and leave the rest. Streamed,
// the pixels before the destination's first aligned vector go the ordinary
// way (a destination off the pixels' own alignment is not streamed).
void recolourSpan(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t,
                  EffectPath thePath, bool stream) {
    int done = 0;
#ifdef ZOR_EFFECT_X86
    const uintptr_t align = stream ? streamAlignment(thePath) : 0;
    const auto address = reinterpret_cast<uintptr_t>(dst);
    if (align && address % 4 == 0) {
        done = std::min(count, int((align - address % align) % align / 4));
        RecolourRowPortable(src, dst, done, t);
        const uint8_t* from = src + size_t(done) * 4;
        uint8_t* to = dst + size_t(done) * 4;
        switch (thePath) {
            case kEffectPathSSE41:
                done += RecolourRowSSE41Streamed(from, to, count - done, t);
                break;
            case kEffectPathAVX2: done += RecolourRowAVX2Streamed(from, to, count - done, t); break;
            default: done += RecolourRowAVX512VBMIStreamed(from, to, count - done, t); break;
        }
    } else {
        switch (thePath) {
            case kEffectPathSSE41: done = RecolourRowSSE41(src, dst, count, t); break;
            case kEffectPathAVX2: done = RecolourRowAVX2(src, dst, count, t); break;
            case kEffectPathAVX512VBMI: done = RecolourRowAVX512VBMI(src, dst, count, t); break;
            default: break;
        }
    }
#else
    (void)thePath;
    (void)stream;
#endif
    if (done < count)
        RecolourRowPortable(src + size_t(done) * 4, dst + size_t(done) * 4, count - done, t);
}

// Pixels whose bytes run the other way round go through a short buffer in
// the plug-in's own order, so every row loop serves them unchanged. Each
// pixel's four bytes are reversed with shifts and masks on vectors of words,
// which every x86-64 processor has, eight pixels at a time.
typedef uint32_t Words8 __attribute__((vector_size(32)));

void reversePixels(const uint8_t* from, uint8_t* to, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        Words8 v;
        std::memcpy(&v, from + size_t(i) * 4, 32);
        v = (v << 24) | ((v << 8) & 0x00FF0000u) | ((v >> 8) & 0x0000FF00u) | (v >> 24);
        std::memcpy(to + size_t(i) * 4, &v, 32);
    }
    for (; i < count; ++i) {
        uint32_t p;
        std::memcpy(&p, from + size_t(i) * 4, 4);
        p = __builtin_bswap32(p);
        std::memcpy(to + size_t(i) * 4, &p, 4);
    }
}

void recolourReversedSpan(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t,
                          EffectPath thePath) {
    constexpr int kChunk = 256;
    alignas(64) uint8_t buffer[kChunk * 4];
    for (int done = 0; done < count; done += kChunk) {
        const int n = std::min(kChunk, count - done);
        reversePixels(src + size_t(done) * 4, buffer, n);
        recolourSpan(buffer, buffer, n, t, thePath, false);
        reversePixels(buffer, dst + size_t(done) * 4, n);
    }
}

// A whole frame's copy goes past the caches: the frame is read next by
// another thread, long after this one, so bringing each line of it into
// this core's cache first (an ordinary store reads the line it writes) only
// costs memory bandwidth the host's threads share. Small images (a preview)
// stay with memcpy, whose lines are read again soon.
constexpr size_t kStreamCopyBytes = size_t(4) << 20;

// The recolouring streams only frames larger than the last-level cache: its
// vector loops do enough work per byte that, below that size, ordinary
// stores overlap with it better than streaming ones (a 1080p frame on AVX2
// took 1.8 ms streamed and 1.4 ms not, against 1.1 ms for memcpy).
std::atomic<size_t>& streamFrameBytes() {
    static std::atomic<size_t> bytes{std::max<size_t>(kStreamCopyBytes, CpuLastLevelCacheBytes())};
    return bytes;
}

void copyPixels(const uint8_t* src, uint8_t* dst, int count, bool stream) {
    if (count <= 0 || src == dst) return;
    const size_t bytes = size_t(count) * 4;
#if defined(__SSE2__)
    if (stream) {
        const size_t head = std::min(bytes, (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15);
        std::memcpy(dst, src, head);
        size_t i = head;
        for (; i + 64 <= bytes; i += 64)
            for (size_t part = 0; part < 64; part += 16)
                _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + part),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + part)));
        std::memcpy(dst + i, src + i, bytes - i);
        return;
    }
#endif
    (void)stream;
    std::memcpy(dst, src, bytes);
}

int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void RecolourRowPortable(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t) {
    for (int i = 0; i < count; ++i) {
        uint32_t p;
        std::memcpy(&p, src + size_t(i) * 4, 4);
        p = (p & kAlphaMask) | t.red[(p >> kRedShift) & 0xFF] | t.green[(p >> kGreenShift) & 0xFF] |
            t.blue[(p >> kBlueShift) & 0xFF];
        std::memcpy(dst + size_t(i) * 4, &p, 4);
    }
}

const char* EffectPathName(EffectPath thePath) {
    return thePath >= 0 && thePath < kEffectPathCount ? kPathNames[thePath] : "unknown";
}

Boolean EffectPathSupported(EffectPath thePath) { return processorRuns(thePath); }

EffectPath CurrentEffectPath() { return EffectPath(pathInUse().load(std::memory_order_relaxed)); }

Boolean UseEffectPath(EffectPath thePath) {
    if (!processorRuns(thePath)) return false;
    pathInUse().store(thePath, std::memory_order_relaxed);
    return true;
}

size_t SetEffectStreamBytes(size_t bytes) {
    return streamFrameBytes().exchange(bytes, std::memory_order_relaxed);
}

void RecolourChannelBytes(const uint8_t inBytes[3], const double factors[3], uint8_t outBytes[3]) {
    const RGBColor rgb{uint16_t(inBytes[0] << 8), uint16_t(inBytes[1] << 8),
                       uint16_t(inBytes[2] << 8)};
    CMYColor cmy;
    RGB2CMY(&rgb, &cmy);
    cmy.cyan = scaleComponent(cmy.cyan, factors[0]);
    cmy.magenta = scaleComponent(cmy.magenta, factors[1]);
    cmy.yellow = scaleComponent(cmy.yellow, factors[2]);
    RGBColor out;
    CMY2RGB(&cmy, &out);
    outBytes[0] = uint8_t(out.red >> 8);
    outBytes[1] = uint8_t(out.green >> 8);
    outBytes[2] = uint8_t(out.blue >> 8);
}

void BuildCMYTables(int16_t cyan, int16_t magenta, int16_t yellow, CMYTables& outTables) {
    const double factors[3] = {cyan / 100.0, magenta / 100.0, yellow / 100.0};
    for (int b = 0; b < 256; ++b) {
        const uint8_t in[3] = {uint8_t(b), uint8_t(b), uint8_t(b)};
        uint8_t out[3];
        RecolourChannelBytes(in, factors, out);
        outTables.red[b] = uint32_t(out[0]) << kRedShift;
        outTables.green[b] = uint32_t(out[1]) << kGreenShift;
        outTables.blue[b] = uint32_t(out[2]) << kBlueShift;
        for (int c = 0; c < 3; ++c) outTables.bytes[c][b] = out[c];
    }
}

void PixelCMY(GWorldPtr source, GWorldPtr dest, Rect activeRect, int16_t cyan, int16_t magenta,
              int16_t yellow, Boolean copyRest) {
    if (!dest) dest = source;  // in place
    if (!source) return;

    Ptr srcBase, dstBase;
    int32_t srcRowBytes, dstRowBytes;
    Rect theFrame, theTargetFrame;
    GWorldFlags srcState, dstState;
    GetPixInfoFromGWorld(source, srcBase, srcRowBytes, theFrame, srcState);
    GetPixInfoFromGWorld(dest, dstBase, dstRowBytes, theTargetFrame, dstState);

    if (theFrame.right == theTargetFrame.right && theFrame.bottom == theTargetFrame.bottom &&
        srcBase && dstBase) {
        CMYTables tables;
        BuildCMYTables(cyan, magenta, yellow, tables);
        // Rows and columns count from 0 to the bounds' bottom and right; an
        // image whose bounds do not start at the origin has fewer, and the
        // loop stays inside both images.
        const int rows = clampInt(
            theFrame.bottom, 0,
            std::min(theFrame.bottom - theFrame.top, theTargetFrame.bottom - theTargetFrame.top));
        const int cols = clampInt(
            theFrame.right, 0,
            std::min(theFrame.right - theFrame.left, theTargetFrame.right - theTargetFrame.left));
        PixelCMYRows(reinterpret_cast<const uint8_t*>(srcBase), srcRowBytes,
                     reinterpret_cast<uint8_t*>(dstBase), dstRowBytes, rows, cols, activeRect,
                     tables, copyRest);
    }

    SetPixelsState(GetGWorldPixMap(source), srcState);
    SetPixelsState(GetGWorldPixMap(dest), dstState);
}

void PixelCMYRows(const uint8_t* src, int32_t srcRowBytes, uint8_t* dst, int32_t dstRowBytes,
                  int rows, int cols, const Rect& activeRect, const CMYTables& tables,
                  Boolean copyRest, PixelOrder order) {
    const EffectPath path = CurrentEffectPath();
    const int left = clampInt(activeRect.left, 0, cols);
    const int right = clampInt(activeRect.right, left, cols);
    const int top = activeRect.top, bottom = activeRect.bottom;
    const size_t frameBytes = size_t(rows) * size_t(std::abs(dstRowBytes));
    const bool streamCopy = frameBytes >= kStreamCopyBytes;
    const bool stream = frameBytes >= streamFrameBytes().load(std::memory_order_relaxed);
    for (int row = 0; row < rows; ++row, src += srcRowBytes, dst += dstRowBytes) {
        const bool inside = row >= top && row < bottom && right > left;
        if (!inside) {
            if (copyRest) copyPixels(src, dst, cols, streamCopy);
            continue;
        }
        if (copyRest) copyPixels(src, dst, left, streamCopy);
        if (order == kPixelOrderBGRA)
            recolourReversedSpan(src + left * 4, dst + left * 4, right - left, tables, path);
        else
            recolourSpan(src + left * 4, dst + left * 4, right - left, tables, path, stream);
        if (copyRest) copyPixels(src + right * 4, dst + right * 4, cols - right, streamCopy);
    }
#if defined(__SSE2__)
    if (stream || streamCopy)
        _mm_sfence();  // the streamed rows are in memory before the host reads them
#endif
}

void ThePixelEffect(GWorldPtr source, GWorldPtr dest, Rect activeRect, pluginDataPtr theConfig) {
    SavedPort saved;
    SetGWorld(dest, nullptr);
    PixelCMY(source, dest, activeRect, SliderFactorPercent(*theConfig, 1),
             SliderFactorPercent(*theConfig, 2), SliderFactorPercent(*theConfig, 3), true);
}
