// copybits.cpp - copying pixels between pixel maps, scaling when the
// rectangles differ in size.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "PortImpl.h"

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void copySameSize(const PixMap& src, const PixMap& dst, const Rect& srcRect, const Rect& dstRect,
                  const Rect& dstVisible) {
    const int dh = srcRect.left - dstRect.left;
    const int dv = srcRect.top - dstRect.top;
    // What of the visible destination has a source pixel (in int: moved
    // source bounds may leave the 16-bit range).
    const int left = std::max<int>(dstVisible.left, src.bounds.left - dh);
    const int right = std::min<int>(dstVisible.right, src.bounds.right - dh);
    const int top = std::max<int>(dstVisible.top, src.bounds.top - dv);
    const int bottom = std::min<int>(dstVisible.bottom, src.bounds.bottom - dv);
    // A destination written whole from another image needs no zeros first.
    const Rect& b = dst.bounds;
    if (left == b.left && right == b.right && top == b.top && bottom == b.bottom &&
        src.port != dst.port)
        platform::PixelsOverwritten(dst.port);
    else
        platform::ExposePixels(dst.port);
    if (right <= left) return;
    const size_t rowLen = size_t(right - left) * 4;
    for (int v = top; v < bottom; ++v)
        std::memmove(platform::PixelAddress(dst, left, v),
                     platform::PixelAddress(src, left + dh, v + dv), rowLen);
}

// A scaled copy is separable: each destination column (and row) is a
// weighted sum of source columns (rows). Shrinking averages the source
// area a destination pixel covers; enlarging interpolates linearly between
// the two nearest source pixels. Weights are 8-bit fixed point and sum to
// exactly 256, so a flat colour stays exactly that colour, and a channel
// times a weight fits 16 bits: the row loop works on sixteen channels at
// once as a vector.
constexpr int kWeightBits = 8;
constexpr int kWeightOne = 1 << kWeightBits;

struct Taps {
    std::vector<int> start;  // per destination pixel: its first tap
    std::vector<int> count;  // and how many; 0 when no source pixel reaches it
    std::vector<int> index;  // source pixel of each tap
    std::vector<int32_t> weight;
    int maxCount = 0;
};

// Taps for destination pixels [visLo, visHi) of a destination span
// [dstLo, dstLo + dn) that shows source span [srcLo, srcLo + sn); source
// pixels outside [have0, have1) do not exist and give no weight.
Taps makeTaps(int dstLo, int dn, int srcLo, int sn, int visLo, int visHi, int have0, int have1) {
    Taps t;
    const double scale = double(sn) / dn;
    std::vector<std::pair<int, double>> raw;
    for (int d = visLo; d < visHi; ++d) {
        raw.clear();
        const double rel = d - dstLo;
        // A destination pixel whose centre shows no source pixel stays as is.
        const double centre = srcLo + (rel + 0.5) * scale;
        if (centre < have0 || centre >= have1) {
            t.start.push_back(int(t.index.size()));
            t.count.push_back(0);
            continue;
        }
        if (scale > 1.0) {
            const double a = srcLo + rel * scale, b = a + scale;
            for (int i = int(std::floor(a)); i < int(std::ceil(b)); ++i) {
                const double w = std::min(b, i + 1.0) - std::max(a, double(i));
                if (w > 1e-9) raw.emplace_back(i, w);
            }
        } else {
            const double c = srcLo + (rel + 0.5) * scale - 0.5;
            const int i0 = int(std::floor(c));
            const double f = c - i0;
            auto edge = [&](int i) { return std::clamp(i, srcLo, srcLo + sn - 1); };
            raw.emplace_back(edge(i0), 1.0 - f);
            if (f > 1e-9) raw.emplace_back(edge(i0 + 1), f);
        }
        double total = 0;
        for (auto it = raw.begin(); it != raw.end();) {
            if (it->first < have0 || it->first >= have1) {
                it = raw.erase(it);
            } else {
                total += it->second;
                ++it;
            }
        }
        t.start.push_back(int(t.index.size()));
        t.count.push_back(int(raw.size()));
        if (raw.empty()) continue;
        int32_t sum = 0;
        for (const auto& [i, w] : raw) {
            const auto q = int32_t(std::lround(w / total * kWeightOne));
            t.index.push_back(i);
            t.weight.push_back(q);
            sum += q;
        }
        // Rounding leftovers go to the heaviest tap.
        auto first = t.weight.begin() + t.start.back();
        *std::max_element(first, t.weight.end()) += kWeightOne - sum;
        t.maxCount = std::max(t.maxCount, int(raw.size()));
    }
    return t;
}

// Vectors of the compiler's (SSE or NEON, or plain words where there are
// none), loaded and stored with memcpy so that nothing needs aligning.
typedef uint8_t U8x16 __attribute__((vector_size(16)));
typedef uint8_t U8x4 __attribute__((vector_size(4)));
typedef uint16_t U16x16 __attribute__((vector_size(32)));
typedef uint16_t U16x4 __attribute__((vector_size(8)));
typedef uint16_t U16x8 __attribute__((vector_size(16)));
typedef int32_t I32x4 __attribute__((vector_size(16)));
typedef float F32x4 __attribute__((vector_size(16)));

// The sums are exact integers whatever their order (a channel times a row
// weight times a column weight, at most 255 x 256 x 256 < 2^24, exact in
// float too), so the passes below give the same pixels however they are
// grouped.

// One destination row's channels as the weighted sum of its source rows,
// with 8 fractional bits: each block of sixteen channels is summed over
// all the rows in registers and stored once. A row's weight stands in each
// of eight lanes.
void sumRows(const uint8_t* const* in, const U16x8* weight, int n, size_t channels, uint16_t* mid) {
    const size_t blocks = channels / 16;
#if defined(__SSE2__)
    // The compiler's own sixteen-lane sums go through memory at every row.
    const auto* w = reinterpret_cast<const __m128i*>(weight);
    const __m128i zero = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b) {
        __m128i lo = zero, hi = zero;
        for (int k = 0; k < n; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[k] + b * 16));
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), w[k]));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), w[k]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + b * 16), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mid + b * 16 + 8), hi);
    }
#else
    for (size_t b = 0; b < blocks; ++b) {
        U16x16 sum = {};
        for (int k = 0; k < n; ++k) {
            U8x16 bytes;
            std::memcpy(&bytes, in[k] + b * 16, 16);
            sum += __builtin_convertvector(bytes, U16x16) * weight[k][0];
        }
        std::memcpy(mid + b * 16, &sum, 32);
    }
#endif
    for (size_t i = blocks * 16; i < channels; ++i) {
        uint16_t sum = 0;
        for (int k = 0; k < n; ++k) sum = uint16_t(sum + in[k][i] * weight[k][0]);
        mid[i] = sum;
    }
}

// Column taps padded to one count per destination pixel with weightless
// taps, so that the pixel loop has no branches; weights stand four times,
// once per channel.
struct ColumnTaps {
    size_t perPixel = 0;
    std::vector<uint32_t> offset;  // into a row of sums, in channels
    std::vector<F32x4> weight;
};

// Each destination pixel sums its columns of the row of sums, four
// channels at a time. `perPixel` is N when the count is known at compile
// time (the loop unrolled), else 0.
template <size_t N>
void sumColumns(const uint16_t* mid, const ColumnTaps& taps, const int* counts, int width,
                uint8_t* out) {
    const size_t nc = N ? N : taps.perPixel;
    const uint32_t* off = taps.offset.data();
    const F32x4* wt = taps.weight.data();
    for (int x = 0; x < width; ++x, out += 4, off += nc, wt += nc) {
        if (counts[x] == 0) continue;
#if defined(__SSE2__)
        // The compiler's own vectors widen and narrow here lane by lane.
        const __m128i zero = _mm_setzero_si128();
        __m128 sum = _mm_set1_ps(32768.0f);
#pragma GCC unroll 4
        for (size_t k = 0; k < nc; ++k) {
            const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mid + off[k]));
            const __m128 f = _mm_cvtepi32_ps(_mm_unpacklo_epi16(p, zero));
            sum = _mm_add_ps(sum, _mm_mul_ps(f, reinterpret_cast<const __m128&>(wt[k])));
        }
        const __m128i a = _mm_srai_epi32(_mm_cvttps_epi32(sum), 16);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, a), zero);
        const int32_t px = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &px, 4);
#else
        F32x4 sum = {32768.0f, 32768.0f, 32768.0f, 32768.0f};
        for (size_t k = 0; k < nc; ++k) {
            U16x4 p;
            std::memcpy(&p, mid + off[k], 8);
            sum += __builtin_convertvector(__builtin_convertvector(p, I32x4), F32x4) * wt[k];
        }
        const U8x4 a = __builtin_convertvector(__builtin_convertvector(sum, I32x4) >> 16, U8x4);
        std::memcpy(out, &a, 4);
#endif
    }
}

// Rows first: each destination row is a weighted sum of whole source rows.
// Then each destination pixel sums its columns of that row.
void copyScaled(const PixMap& src, const PixMap& dst, const Rect& srcRect, const Rect& dstRect,
                const Rect& dstVisible) {
    const int visW = dstVisible.right - dstVisible.left;
    const Taps cols = makeTaps(dstRect.left, dstRect.right - dstRect.left, srcRect.left,
                               srcRect.right - srcRect.left, dstVisible.left, dstVisible.right,
                               src.bounds.left, src.bounds.right);
    const Taps rows = makeTaps(dstRect.top, dstRect.bottom - dstRect.top, srcRect.top,
                               srcRect.bottom - srcRect.top, dstVisible.top, dstVisible.bottom,
                               src.bounds.top, src.bounds.bottom);
    if (rows.maxCount == 0 || cols.maxCount == 0) return;

    // The source columns any visible pixel reads.
    int colLo = INT32_MAX, colHi = INT32_MIN;
    for (int i : cols.index) {
        colLo = std::min(colLo, i);
        colHi = std::max(colHi, i + 1);
    }
    const size_t channels = size_t(colHi - colLo) * 4;

    ColumnTaps taps;
    taps.perPixel = size_t(cols.maxCount);
    taps.offset.assign(size_t(visW) * taps.perPixel, 0);
    taps.weight.assign(size_t(visW) * taps.perPixel, F32x4{});
    for (int x = 0; x < visW; ++x)
        for (int k = 0; k < cols.count[size_t(x)]; ++k) {
            const size_t t = size_t(cols.start[size_t(x)] + k);
            const size_t at = size_t(x) * taps.perPixel + size_t(k);
            const float w = float(cols.weight[t]);
            taps.offset[at] = uint32_t(cols.index[t] - colLo) * 4;
            taps.weight[at] = F32x4{w, w, w, w};
        }
    void (*columns)(const uint16_t*, const ColumnTaps&, const int*, int, uint8_t*) =
        taps.perPixel == 2   ? sumColumns<2>
        : taps.perPixel == 3 ? sumColumns<3>
        : taps.perPixel == 4 ? sumColumns<4>
                             : sumColumns<0>;

    std::vector<uint16_t> mid(channels);
    std::vector<const uint8_t*> in(size_t(rows.maxCount));
    std::vector<U16x8> weight(size_t(rows.maxCount));
    for (int v = dstVisible.top; v < dstVisible.bottom; ++v) {
        const size_t dv = size_t(v - dstVisible.top);
        const int n = rows.count[dv], s0 = rows.start[dv];
        if (n == 0) continue;
        for (int k = 0; k < n; ++k) {
            in[size_t(k)] = platform::PixelAddress(src, colLo, rows.index[size_t(s0 + k)]);
            const auto w = uint16_t(rows.weight[size_t(s0 + k)]);
            weight[size_t(k)] = U16x8{w, w, w, w, w, w, w, w};
        }
        sumRows(in.data(), weight.data(), n, channels, mid.data());
        columns(mid.data(), taps, cols.count.data(), visW,
                platform::PixelAddress(dst, dstVisible.left, v));
    }
}

}  // namespace

extern "C" void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect,
                         const Rect* dstRect, int16_t /*mode*/, RgnHandle /*maskRgn*/) {
    if (!srcBits || !dstBits || !srcRect || !dstRect) return;
    if (!srcBits->baseAddr || !dstBits->baseAddr) return;
    const int sw = srcRect->right - srcRect->left, sh = srcRect->bottom - srcRect->top;
    const int dw = dstRect->right - dstRect->left, dh = dstRect->bottom - dstRect->top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;

    Rect visible = intersect(*dstRect, dstBits->bounds);
    OpaqueGrafPort* current = platform::CurrentPort();
    if (current && &current->pixMap == dstBits) visible = intersect(visible, current->clipRect);
    if (visible.right <= visible.left || visible.bottom <= visible.top) return;

    platform::ExposePixels(srcBits->port);
    if (dstBits->port) dstBits->port->drawn.Add(visible);
    if (sw == dw && sh == dh) {
        copySameSize(*srcBits, *dstBits, *srcRect, *dstRect, visible);
    } else {
        platform::ExposePixels(dstBits->port);
        copyScaled(*srcBits, *dstBits, *srcRect, *dstRect, visible);
    }
}
