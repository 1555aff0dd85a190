// copybits.cpp - copying pixels between pixel maps, scaling when the
// rectangles differ in size.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "PortImpl.h"

namespace {

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void copySameSize(const PixMap& src, const PixMap& dst, const Rect& srcRect,
                  const Rect& dstRect, const Rect& dstVisible) {
    const int dh = srcRect.left - dstRect.left;
    const int dv = srcRect.top - dstRect.top;
    // What of the visible destination has a source pixel.
    Rect srcInDst = src.bounds;
    srcInDst.left = int16_t(srcInDst.left - dh);
    srcInDst.right = int16_t(srcInDst.right - dh);
    srcInDst.top = int16_t(srcInDst.top - dv);
    srcInDst.bottom = int16_t(srcInDst.bottom - dv);
    const Rect r = intersect(dstVisible, srcInDst);
    const size_t rowLen = size_t(r.right - r.left) * 4;
    if (rowLen == 0) return;
    for (int v = r.top; v < r.bottom; ++v)
        std::memmove(platform::PixelAddress(dst, r.left, v),
                     platform::PixelAddress(src, r.left + dh, v + dv), rowLen);
}

// A scaled copy is separable: each destination column (and row) is a
// weighted sum of source columns (rows). Shrinking averages the source
// area a destination pixel covers; enlarging interpolates linearly between
// the two nearest source pixels. Weights are 14-bit fixed point and sum to
// exactly 1 << 14, so a flat colour stays exactly that colour.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

struct Taps {
    std::vector<int> start;     // per destination pixel: its first tap
    std::vector<int> count;     // and how many; 0 when no source pixel reaches it
    std::vector<int> index;     // source pixel of each tap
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

    // Source rows filtered horizontally (8 extra bits of precision), kept in
    // a ring while the destination rows that need them go by.
    const size_t rowLen = size_t(visW) * 4;
    const int ringRows = rows.maxCount;
    std::vector<uint16_t> ring(rowLen * size_t(ringRows));
    std::vector<int> ringHolds(size_t(ringRows), INT32_MIN);
    std::vector<uint32_t> acc(rowLen);

    auto filteredRow = [&](int sv) -> const uint16_t* {
        const size_t slot = size_t(((sv % ringRows) + ringRows) % ringRows);
        uint16_t* out = ring.data() + slot * rowLen;
        int& holds = ringHolds[slot];
        if (holds == sv) return out;
        holds = sv;
        const uint8_t* in = platform::PixelAddress(src, src.bounds.left, sv);
        for (int x = 0; x < visW; ++x) {
            const int n = cols.count[size_t(x)], s0 = cols.start[size_t(x)];
            uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
            for (int k = 0; k < n; ++k) {
                const uint8_t* p = in + size_t(cols.index[size_t(s0 + k)] - src.bounds.left) * 4;
                const uint32_t w = uint32_t(cols.weight[size_t(s0 + k)]);
                a0 += p[0] * w;
                a1 += p[1] * w;
                a2 += p[2] * w;
                a3 += p[3] * w;
            }
            uint16_t* o = out + size_t(x) * 4;
            constexpr int kShift = kWeightBits - 8;
            o[0] = uint16_t((a0 + (1u << (kShift - 1))) >> kShift);
            o[1] = uint16_t((a1 + (1u << (kShift - 1))) >> kShift);
            o[2] = uint16_t((a2 + (1u << (kShift - 1))) >> kShift);
            o[3] = uint16_t((a3 + (1u << (kShift - 1))) >> kShift);
        }
        return out;
    };

    for (int v = dstVisible.top; v < dstVisible.bottom; ++v) {
        const size_t dv = size_t(v - dstVisible.top);
        const int n = rows.count[dv], s0 = rows.start[dv];
        if (n == 0) continue;
        std::fill(acc.begin(), acc.end(), 0u);
        for (int k = 0; k < n; ++k) {
            const uint16_t* in = filteredRow(rows.index[size_t(s0 + k)]);
            const uint32_t w = uint32_t(rows.weight[size_t(s0 + k)]);
            for (size_t i = 0; i < rowLen; ++i) acc[i] += in[i] * w;
        }
        uint8_t* out = platform::PixelAddress(dst, dstVisible.left, v);
        constexpr int kShift = kWeightBits + 8;
        for (int x = 0; x < visW; ++x) {
            if (cols.count[size_t(x)] == 0) continue;
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = uint8_t((acc[size_t(x) * 4 + c] + (1u << (kShift - 1))) >> kShift);
        }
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

    if (sw == dw && sh == dh)
        copySameSize(*srcBits, *dstBits, *srcRect, *dstRect, visible);
    else
        copyScaled(*srcBits, *dstBits, *srcRect, *dstRect, visible);
}
