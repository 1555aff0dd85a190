// pixeleffect_avx512.cpp - a row of the pixel effect with AVX-512 VBMI byte
// permutes: one permute of two registers looks a byte up in 128 entries, so
// a channel's 256-byte table is four registers, and sixteen pixels go
// through all three channels at once. The last pixels of a row are loaded
// and stored under a mask, so the whole span is done here. The streaming row
// stores its whole vectors past the caches (to a destination aligned to 64
// bytes) and only its masked last ones as usual.
#include "pixeleffect_paths.h"

#ifdef ZOR_EFFECT_X86
#include <immintrin.h>

#define ZOR_TARGET "avx512f,avx512bw,avx512vbmi"

namespace {

struct ChannelTable {
    __m512i part[4];  // entries 0-63, 64-127, 128-191, 192-255
};

__attribute__((target(ZOR_TARGET))) inline ChannelTable loadTable(const uint8_t* bytes) {
    ChannelTable t;
    for (int i = 0; i < 4; ++i) t.part[i] = _mm512_load_si512(bytes + 64 * i);
    return t;
}

template <bool kStream>
__attribute__((target(ZOR_TARGET))) inline int recolourRow(const uint8_t* src, uint8_t* dst,
                                                           int count, const CMYTables& t) {
    const ChannelTable red = loadTable(t.bytes[0]), green = loadTable(t.bytes[1]),
                       blue = loadTable(t.bytes[2]);
    // Bytes alpha, red, green, blue of each pixel in memory order.
    constexpr __mmask64 kRed = 0x2222222222222222ull, kGreen = 0x4444444444444444ull,
                        kBlue = 0x8888888888888888ull;
    const __m512i alpha = _mm512_set1_epi32(0xFF);

    auto recolour = [&](__m512i in) __attribute__((target(ZOR_TARGET))) {
        // A permute uses the low seven bits; the eighth says which half.
        const __mmask64 high = _mm512_movepi8_mask(in), low = ~high;
        const __m512i r0 = _mm512_maskz_permutex2var_epi8(kRed & low, red.part[0], in, red.part[1]);
        const __m512i r1 =
            _mm512_maskz_permutex2var_epi8(kRed & high, red.part[2], in, red.part[3]);
        const __m512i g0 =
            _mm512_maskz_permutex2var_epi8(kGreen & low, green.part[0], in, green.part[1]);
        const __m512i g1 =
            _mm512_maskz_permutex2var_epi8(kGreen & high, green.part[2], in, green.part[3]);
        const __m512i b0 =
            _mm512_maskz_permutex2var_epi8(kBlue & low, blue.part[0], in, blue.part[1]);
        const __m512i b1 =
            _mm512_maskz_permutex2var_epi8(kBlue & high, blue.part[2], in, blue.part[3]);
        // 0xFE: a | b | c.
        __m512i out = _mm512_ternarylogic_epi32(_mm512_and_si512(in, alpha), r0, r1, 0xFE);
        out = _mm512_ternarylogic_epi32(out, g0, g1, 0xFE);
        return _mm512_ternarylogic_epi32(out, b0, b1, 0xFE);
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i out = recolour(_mm512_loadu_si512(src + size_t(i) * 4));
        if constexpr (kStream)
            _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + size_t(i) * 4), out);
        else
            _mm512_storeu_si512(dst + size_t(i) * 4, out);
    }
    if (i < count) {
        const __mmask64 lanes = (__mmask64(1) << (4 * (count - i))) - 1;
        const __m512i in = _mm512_maskz_loadu_epi8(lanes, src + size_t(i) * 4);
        _mm512_mask_storeu_epi8(dst + size_t(i) * 4, lanes, recolour(in));
    }
    return count;
}

}  // namespace

__attribute__((target(ZOR_TARGET))) int RecolourRowAVX512VBMI(const uint8_t* src, uint8_t* dst,
                                                              int count, const CMYTables& t) {
    return recolourRow<false>(src, dst, count, t);
}

__attribute__((target(ZOR_TARGET))) int RecolourRowAVX512VBMIStreamed(const uint8_t* src,
                                                                      uint8_t* dst, int count,
                                                                      const CMYTables& t) {
    return recolourRow<true>(src, dst, count, t);
}
#endif
