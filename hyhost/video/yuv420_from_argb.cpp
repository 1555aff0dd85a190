// yuv420_from_argb.cpp - libswscale's ARGB to 4:2:0 road, done row by row.
#include "yuv420_from_argb.h"

#include <algorithm>
#include <cstdlib>

#include "support/cpudispatch.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// libswscale's RGB to YUV weights for BT.601 in limited range, 15-bit.
constexpr int kShift = 15;
constexpr int kRY = int(0.299 * 219 / 255 * (1 << kShift) + 0.5),
              kGY = int(0.587 * 219 / 255 * (1 << kShift) + 0.5),
              kBY = int(0.114 * 219 / 255 * (1 << kShift) + 0.5);
constexpr int kRU = -int(0.169 * 224 / 255 * (1 << kShift) + 0.5),
              kGU = -int(0.331 * 224 / 255 * (1 << kShift) + 0.5),
              kBU = int(0.500 * 224 / 255 * (1 << kShift) + 0.5);
constexpr int kRV = int(0.500 * 224 / 255 * (1 << kShift) + 0.5),
              kGV = -int(0.419 * 224 / 255 * (1 << kShift) + 0.5),
              kBV = -int(0.081 * 224 / 255 * (1 << kShift) + 0.5);
// The vertical filter's weights sum to this.
constexpr int kOne = 1 << 12;

int64_t roundedDiv(int64_t a, int64_t b) { return (a >= 0 ? a + b / 2 : a - b / 2) / b; }

// libswscale's vertical bicubic filter (B = 0, C = 0.6) from srcH rows to
// dstH, both rows sited at the middle of their pixels, in its x86 form: the
// weights of each row found, the near-zero ones at either end dropped, the
// length made even, the rows past either edge folded onto the edge, and the
// weights rounded to sum to kOne with the error carried along.
void bicubicFilter(int srcH, int dstH, int& taps, std::vector<int>& first,
                   std::vector<int16_t>& weights) {
    const int64_t inc = ((int64_t(srcH) << 16) + (dstH >> 1)) / dstH;
    const int ratio = std::max(1, srcH / dstH);
    const int64_t fone = 1LL << (54 - std::min(31 - __builtin_clz(unsigned(ratio)), 8));
    constexpr int64_t kSite = 128;  // the middle of a pixel, in 1/256ths
    int size;
    std::vector<int64_t> filter;
    first.assign(size_t(dstH), 0);
    if (std::llabs(inc - 0x10000) < 10) {
        size = 1;
        filter.assign(size_t(dstH), fone);
        for (int i = 0; i < dstH; ++i) first[size_t(i)] = i;
    } else {
        size = inc <= 1 << 16 ? 5 : 1 + (4 * srcH + dstH - 1) / dstH;
        size = std::max(std::min(size, srcH - 2), 1);
        filter.assign(size_t(dstH) * size_t(size), 0);
        int64_t dstInSrc = ((kSite * inc) >> 7) - ((kSite * 0x10000LL) >> 7);
        constexpr int64_t B = 0, C = int64_t(0.6 * (1 << 24));
        for (int i = 0; i < dstH; ++i) {
            int64_t xx = (dstInSrc - (size - 2) * (1LL << 16)) / (1 << 17);
            first[size_t(i)] = int(xx);
            for (int j = 0; j < size; ++j, ++xx) {
                int64_t d = std::llabs(xx * (1 << 17) - dstInSrc) << 13;
                if (inc > 1 << 16) d = d * dstH / srcH;
                int64_t coeff = 0;
                if (d < 1LL << 31) {
                    const int64_t dd = (d * d) >> 30, ddd = (dd * d) >> 30;
                    if (d < 1LL << 30)
                        coeff = (12 * (1 << 24) - 9 * B - 6 * C) * ddd +
                                (-18 * (1 << 24) + 12 * B + 6 * C) * dd +
                                (6 * (1 << 24) - 2 * B) * (1LL << 30);
                    else
                        coeff = (-B - 6 * C) * ddd + (6 * B + 30 * C) * dd +
                                (-12 * B - 48 * C) * d + (8 * B + 24 * C) * (1LL << 30);
                }
                filter[size_t(i) * size_t(size) + size_t(j)] = coeff / ((1LL << 54) / fone);
            }
            dstInSrc += 2 * inc;
        }
    }
    // Drop near-zero weights on the left (moving the row on) and count them
    // on the right, keeping the first rows in order.
    const double cutoff = 0.002 * double(fone);
    int longest = 0;
    for (int i = dstH - 1; i >= 0; --i) {
        int64_t* f = &filter[size_t(i) * size_t(size)];
        int64_t sum = 0;
        for (int j = 0; j < size; ++j) {
            sum += std::llabs(f[0]);
            if (double(sum) > cutoff) break;
            if (i < dstH - 1 && first[size_t(i)] >= first[size_t(i) + 1]) break;
            std::copy(f + 1, f + size, f);
            f[size - 1] = 0;
            ++first[size_t(i)];
        }
        int kept = size;
        sum = 0;
        for (int j = size - 1; j > 0; --j) {
            sum += std::llabs(f[j]);
            if (double(sum) > cutoff) break;
            --kept;
        }
        longest = std::max(longest, kept);
    }
    taps = longest == 1 ? 1 : (longest + 1) & ~1;
    std::vector<int64_t> f(size_t(dstH) * size_t(taps), 0);
    for (int i = 0; i < dstH; ++i)
        for (int j = 0; j < std::min(taps, size); ++j)
            f[size_t(i) * size_t(taps) + size_t(j)] = filter[size_t(i) * size_t(size) + size_t(j)];
    // Fold the rows past the edges onto the edge rows.
    for (int i = 0; i < dstH; ++i) {
        int64_t* w = &f[size_t(i) * size_t(taps)];
        int& at = first[size_t(i)];
        if (at < 0) {
            for (int j = 1; j < taps; ++j) {
                const int left = std::max(j + at, 0);
                w[left] += w[j];
                w[j] = 0;
            }
            at = 0;
        }
        if (at + taps > srcH) {
            const int shift = at + std::min(taps - srcH, 0);
            int64_t acc = 0;
            for (int j = taps - 1; j >= 0; --j)
                if (at + j >= srcH) {
                    acc += w[j];
                    w[j] = 0;
                }
            for (int j = taps - 1; j >= 0; --j) w[j] = j < shift ? 0 : w[j - shift];
            at -= shift;
            w[srcH - 1 - at] += acc;
        }
    }
    weights.assign(size_t(dstH) * size_t(taps), 0);
    for (int i = 0; i < dstH; ++i) {
        int64_t sum = 0, error = 0;
        for (int j = 0; j < taps; ++j) sum += f[size_t(i) * size_t(taps) + size_t(j)];
        sum = std::max<int64_t>((sum + kOne / 2) / kOne, 1);
        for (int j = 0; j < taps; ++j) {
            const int64_t v = f[size_t(i) * size_t(taps) + size_t(j)] + error;
            const int64_t w = roundedDiv(v, sum);
            weights[size_t(i) * size_t(taps) + size_t(j)] = int16_t(w);
            error = v - w * sum;
        }
    }
}

}  // namespace

namespace yuv420_detail {

// One source row: its luma (when luma is not null) and its colour at half
// width in 15 bits, as libswscale's input, horizontal and unscaled vertical
// steps make them (each pair of pixels summed for the colour). Its luma is
// (y14 * 2 + 64) >> 7 of a 14-bit value, in one step here.
constexpr int kLumaRound = (32 << (kShift - 1)) + (1 << (kShift - 7)) + (1 << 14);
constexpr int kColourRound = (256 << kShift) + (1 << (kShift - 6));

void rowPassPortable(const uint32_t* argb, int width, int from, uint8_t* luma, int16_t* u,
                     int16_t* v) {
    if (luma)
        for (int x = from; x < width; ++x) {
            const uint32_t p = argb[x];  // bytes alpha, red, green, blue
            const int r = int(p >> 8) & 255, g = int(p >> 16) & 255, b = int(p >> 24);
            luma[x] =
                uint8_t((kRY * r + kGY * g + kBY * b + kLumaRound) >> 15);  // 16..235: no clipping
        }
    for (int i = from / 2; i < width / 2; ++i) {
        const uint32_t p0 = argb[2 * i], p1 = argb[2 * i + 1];
        const int r = int((p0 >> 8) & 255) + int((p1 >> 8) & 255);
        const int g = int((p0 >> 16) & 255) + int((p1 >> 16) & 255);
        const int b = int(p0 >> 24) + int(p1 >> 24);
        u[i] = int16_t(((kRU * r + kGU * g + kBU * b + kColourRound) >> (kShift - 5)) * 2);
        v[i] = int16_t(((kRV * r + kGV * g + kBV * b + kColourRound) >> (kShift - 5)) * 2);
    }
}

#if defined(__x86_64__)
// Sixteen pixels a step: each pixel's red and green as a pair of 16-bit
// words and its blue as a 32-bit word, multiplied and summed in pairs.
__attribute__((target("avx2"))) void rowPassAVX2(const uint32_t* argb, int width, uint8_t* luma,
                                                 int16_t* u, int16_t* v) {
    const __m256i redGreen =
        _mm256_setr_epi8(1, -1, 2, -1, 5, -1, 6, -1, 9, -1, 10, -1, 13, -1, 14, -1,  //
                         1, -1, 2, -1, 5, -1, 6, -1, 9, -1, 10, -1, 13, -1, 14, -1);
    const __m256i wY = _mm256_set1_epi32(kRY | (kGY << 16)), wBY = _mm256_set1_epi32(kBY);
    const __m256i wU = _mm256_set1_epi32((kRU & 0xFFFF) | (kGU << 16)),
                  wBU = _mm256_set1_epi32(kBU);
    const __m256i wV = _mm256_set1_epi32((kRV & 0xFFFF) | (kGV << 16)),
                  wBV = _mm256_set1_epi32(kBV & 0xFFFF);
    const __m256i lumaRound = _mm256_set1_epi32(kLumaRound),
                  colourRound = _mm256_set1_epi32(kColourRound);
    const __m256i pairOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i p[2] = {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(argb + x)),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(argb + x + 8))};
        __m256i rg[2], b[2];
        for (int h = 0; h < 2; ++h) {
            rg[h] = _mm256_shuffle_epi8(p[h], redGreen);
            b[h] = _mm256_srli_epi32(p[h], 24);
        }
        if (luma) {
            __m256i y[2];
            for (int h = 0; h < 2; ++h)
                y[h] = _mm256_srai_epi32(
                    _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(rg[h], wY),
                                                      _mm256_madd_epi16(b[h], wBY)),
                                     lumaRound),
                    15);
            // 32-bit to 16-bit to bytes, back in order.
            const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(y[0], y[1]), 0xD8);
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(luma + x), _mm256_castsi256_si128(bytes));
        }
        // Neighbours summed as 32-bit words (each 16-bit half stays under
        // 511, so red and green add without a carry): the eight pairs come
        // out as 0, 1, 4, 5 | 2, 3, 6, 7.
        const __m256i rgPairs = _mm256_hadd_epi32(rg[0], rg[1]);
        const __m256i bPairs = _mm256_hadd_epi32(b[0], b[1]);
        const __m256i cu = _mm256_srai_epi32(
            _mm256_add_epi32(
                _mm256_add_epi32(_mm256_madd_epi16(rgPairs, wU), _mm256_madd_epi16(bPairs, wBU)),
                colourRound),
            kShift - 5);
        const __m256i cv = _mm256_srai_epi32(
            _mm256_add_epi32(
                _mm256_add_epi32(_mm256_madd_epi16(rgPairs, wV), _mm256_madd_epi16(bPairs, wBV)),
                colourRound),
            kShift - 5);
        // To 16 bits (u 0 1 4 5, v 0 1 4 5 | u 2 3 6 7, v 2 3 6 7), in
        // order, doubled (the horizontal step).
        const __m256i words = _mm256_permutevar8x32_epi32(_mm256_packs_epi32(cu, cv), pairOrder);
        const __m256i doubled = _mm256_slli_epi16(words, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(doubled));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2),
                         _mm256_extracti128_si256(doubled, 1));
    }
    rowPassPortable(argb, width, x, luma, u, v);
}
#endif

using RowPass = void (*)(const uint32_t*, int, uint8_t*, int16_t*, int16_t*);

void rowPassPortableWhole(const uint32_t* argb, int width, uint8_t* luma, int16_t* u, int16_t* v) {
    rowPassPortable(argb, width, 0, luma, u, v);
}

RowPass chosenRowPass() {
#if defined(__x86_64__)
    static const RowPass chosen = CpuRunsPath(kCpuPathAVX2) ? rowPassAVX2 : rowPassPortableWhole;
    return chosen;
#else
    return rowPassPortableWhole;
#endif
}

// One colour row from taps source rows, as libswscale's x86 vertical scaler
// makes it: each weight times each value kept to its top 16 bits, summed in
// 16 bits on a rounding bias, then shifted and saturated. Each block of
// columns takes every tap at once and stays in registers until it is
// stored, so the row is walked once rather than once a tap.
int16_t verticalBias(int taps) { return int16_t((64 + 8 * (taps - 1)) >> 4); }

void verticalPortable(const int16_t* const* rows, const int16_t* weights, int taps, int width,
                      uint8_t* out) {
    constexpr int kBlock = 16;
    const int16_t bias = verticalBias(taps);
    for (int i = 0; i < width; i += kBlock) {
        const int n = std::min(kBlock, width - i);
        int16_t sum[kBlock];
        for (int j = 0; j < kBlock; ++j) sum[j] = bias;
        for (int k = 0; k < taps; ++k) {
            const int32_t w = weights[k];
            const int16_t* row = rows[k] + i;
            for (int j = 0; j < n; ++j) sum[j] = int16_t(sum[j] + int16_t((w * row[j]) >> 16));
        }
        for (int j = 0; j < n; ++j) out[i + j] = uint8_t(std::clamp(sum[j] >> 3, 0, 255));
    }
}

#if defined(__x86_64__)
// Thirty-two columns a step in two registers; the weights broadcast once.
__attribute__((target("avx2"))) void verticalAVX2(const int16_t* const* rows,
                                                  const int16_t* weights, int taps, int width,
                                                  uint8_t* out) {
    constexpr int kMaxTaps = 16;
    if (taps > kMaxTaps) return verticalPortable(rows, weights, taps, width, out);
    __m256i w[kMaxTaps];
    for (int k = 0; k < taps; ++k) w[k] = _mm256_set1_epi16(weights[k]);
    const __m256i bias = _mm256_set1_epi16(verticalBias(taps));
    int i = 0;
    for (; i + 32 <= width; i += 32) {
        __m256i low = bias, high = bias;
        for (int k = 0; k < taps; ++k) {
            const int16_t* row = rows[k] + i;
            low = _mm256_add_epi16(
                low, _mm256_mulhi_epi16(w[k],
                                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row))));
            high = _mm256_add_epi16(
                high, _mm256_mulhi_epi16(
                          w[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16))));
        }
        const __m256i bytes =
            _mm256_packus_epi16(_mm256_srai_epi16(low, 3), _mm256_srai_epi16(high, 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(bytes, 0xD8));
    }
    if (i < width) {
        const int16_t* rest[kMaxTaps];
        for (int k = 0; k < taps; ++k) rest[k] = rows[k] + i;
        verticalPortable(rest, weights, taps, width - i, out + i);
    }
}
#endif

using Vertical = void (*)(const int16_t* const*, const int16_t*, int, int, uint8_t*);

void verticalVector(const int16_t* const* rows, const int16_t* weights, int taps, int width,
                    uint8_t* out) {
#if defined(__x86_64__)
    static const Vertical chosen = CpuRunsPath(kCpuPathAVX2) ? verticalAVX2 : verticalPortable;
#else
    static const Vertical chosen = verticalPortable;
#endif
    chosen(rows, weights, taps, width, out);
}

// The last colour row, which libswscale makes with its C code (its vector
// code would write past the end of its tables there).
void verticalExact(const int16_t* const* rows, const int16_t* weights, int taps, int width,
                   uint8_t* out) {
    for (int i = 0; i < width; ++i) {
        int sum = 64 << 12;
        for (int k = 0; k < taps; ++k) sum += int(rows[k][i]) * weights[k];
        out[i] = uint8_t(std::clamp(sum >> 19, 0, 255));
    }
}

}  // namespace yuv420_detail

bool Yuv420FromARGB::Prepare(int width, int height) {
    if (width < 2 || height < 2 || width % 2 || height % 2) return false;
    if (width == width_ && height == height_) return true;
    width_ = width;
    height_ = height;
    bicubicFilter(height, height / 2, taps_, first_, weights_);
    return true;
}

void Yuv420FromARGB::Convert(const uint8_t* argb, ptrdiff_t argbStride, uint8_t* const planes[3],
                             const int strides[3], int top, int bottom) const {
    using namespace yuv420_detail;
    const int half = width_ / 2, lastRow = height_ / 2 - 1;
    // The source rows' colour, kept for the filter's window by row number.
    const int slots = taps_ + 2;
    std::vector<int16_t> colour(size_t(slots) * 2 * size_t(half));
    std::vector<int> held(size_t(slots), -1);
    std::vector<char> lumaDone(size_t(2 * (bottom - top)), 0);
    auto makeRow = [&](int y) -> int {  // the slot now holding row y
        const int slot = y % slots;
        if (held[size_t(slot)] != y) {
            const bool ours = y >= 2 * top && y < 2 * bottom && !lumaDone[size_t(y - 2 * top)];
            uint8_t* luma = ours ? planes[0] + ptrdiff_t(y) * strides[0] : nullptr;
            int16_t* u = colour.data() + size_t(slot) * 2 * size_t(half);
            chosenRowPass()(reinterpret_cast<const uint32_t*>(argb + ptrdiff_t(y) * argbStride),
                            width_, luma, u, u + half);
            if (ours) lumaDone[size_t(y - 2 * top)] = 1;
            held[size_t(slot)] = y;
        }
        return slot;
    };
    std::vector<const int16_t*> us(static_cast<size_t>(taps_)), vs(static_cast<size_t>(taps_));
    for (int j = top; j < bottom; ++j) {
        for (int k = 0; k < taps_; ++k) {
            const int y = std::clamp(first_[size_t(j)] + k, 0, height_ - 1);
            const int16_t* u = colour.data() + size_t(makeRow(y)) * 2 * size_t(half);
            us[size_t(k)] = u;
            vs[size_t(k)] = u + half;
        }
        const int16_t* w = &weights_[size_t(j) * size_t(taps_)];
        uint8_t* outU = planes[1] + ptrdiff_t(j) * strides[1];
        uint8_t* outV = planes[2] + ptrdiff_t(j) * strides[2];
        if (j == lastRow) {
            verticalExact(us.data(), w, taps_, half, outU);
            verticalExact(vs.data(), w, taps_, half, outV);
        } else {
            verticalVector(us.data(), w, taps_, half, outU);
            verticalVector(vs.data(), w, taps_, half, outV);
        }
    }
    // Luma rows no colour row's window reached.
    for (int y = 2 * top; y < 2 * bottom; ++y)
        if (!lumaDone[size_t(y - 2 * top)]) {
            held[size_t(y % slots)] = -1;
            makeRow(y);
        }
}
