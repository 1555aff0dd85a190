// pixeleffect_sse41.cpp - a row of the pixel effect with SSE4.1 shuffles.
#include "pixeleffect_paths.h"

#ifdef ZOR_EFFECT_X86
#include <immintrin.h>

#include <cstddef>

#define ZOR_TARGET "sse4.1"
#define ZOR_ROW_FN RecolourRowSSE41
#define ZOR_ROW_STREAM_FN RecolourRowSSE41Streamed
using V = __m128i;
constexpr int kPixels = 4;  // per register
#define V_LOAD(p) _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
#define V_STORE(p, v) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v)
#define V_STREAM(p, v) _mm_stream_si128(reinterpret_cast<__m128i*>(p), v)
#define V_PIECE(p) _mm_load_si128(reinterpret_cast<const __m128i*>(p))
#define V_LANES(...) _mm_setr_epi8(__VA_ARGS__)
#define V_SET1(c) _mm_set1_epi8(c)
#define V_OR(a, b) _mm_or_si128(a, b)
#define V_XOR(a, b) _mm_xor_si128(a, b)
// There is no shift for single bytes, so bits cross from the low byte of a 16-bit word into the
// high one: 0x0080 shifted by 1 becomes 0x0100.
#define V_SLL16(a, n) _mm_slli_epi16(a, n)
// An index byte with its top bit set gives 0; otherwise its low four bits choose the entry, so
// 0x13 reads entry 3 and 0x83 gives 0.
#define V_SHUFFLE(table, index) _mm_shuffle_epi8(table, index)
// Takes the byte from b where the top bit of the mask byte is set, else from a; the mask's other
// bits are ignored.
#define V_BLENDV(a, b, mask) _mm_blendv_epi8(a, b, mask)
#define V_UNPACKLO8(a, b) _mm_unpacklo_epi8(a, b)
#define V_UNPACKHI8(a, b) _mm_unpackhi_epi8(a, b)
#define V_UNPACKLO16(a, b) _mm_unpacklo_epi16(a, b)
#define V_UNPACKHI16(a, b) _mm_unpackhi_epi16(a, b)
#define V_UNPACKLO32(a, b) _mm_unpacklo_epi32(a, b)
#define V_UNPACKHI32(a, b) _mm_unpackhi_epi32(a, b)
#define V_UNPACKLO64(a, b) _mm_unpacklo_epi64(a, b)
#define V_UNPACKHI64(a, b) _mm_unpackhi_epi64(a, b)
#include "pixeleffect_shuffle.inc"
#endif
