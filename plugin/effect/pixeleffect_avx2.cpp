// pixeleffect_avx2.cpp - a row of the pixel effect with AVX2 shuffles.
#include "pixeleffect_paths.h"

#ifdef ZOR_EFFECT_X86
#include <immintrin.h>

#include <cstddef>

// The macros from here on supply the target, the names of the two row functions and the 256-bit
// operations to pixeleffect_shuffle.inc, so they must precede its include.
#define ZOR_TARGET "avx2"
#define ZOR_ROW_FN RecolourRowAVX2
#define ZOR_ROW_STREAM_FN RecolourRowAVX2Streamed
using V = __m256i;
constexpr int kPixels = 8;  // per register
#define V_LOAD(p) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
#define V_STORE(p, v) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v)
#define V_STREAM(p, v) _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v)
// The 16 bytes go into both 128-bit halves because the byte shuffle looks up only within its own
// half; p must be 16-byte aligned.
#define V_PIECE(p) _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)))
#define V_LANES(...) _mm256_setr_epi8(__VA_ARGS__, __VA_ARGS__)
#define V_SET1(c) _mm256_set1_epi8(c)
#define V_OR(a, b) _mm256_or_si256(a, b)
#define V_XOR(a, b) _mm256_xor_si256(a, b)
#define V_SLL16(a, n) _mm256_slli_epi16(a, n)
#define V_SHUFFLE(table, index) _mm256_shuffle_epi8(table, index)
#define V_BLENDV(a, b, mask) _mm256_blendv_epi8(a, b, mask)
// Like the other unpacks, this interleaves within each 128-bit half: the low form takes bytes 0-7
// and 16-23 of each operand, not 0-15.
#define V_UNPACKLO8(a, b) _mm256_unpacklo_epi8(a, b)
#define V_UNPACKHI8(a, b) _mm256_unpackhi_epi8(a, b)
#define V_UNPACKLO16(a, b) _mm256_unpacklo_epi16(a, b)
#define V_UNPACKHI16(a, b) _mm256_unpackhi_epi16(a, b)
#define V_UNPACKLO32(a, b) _mm256_unpacklo_epi32(a, b)
#define V_UNPACKHI32(a, b) _mm256_unpackhi_epi32(a, b)
#define V_UNPACKLO64(a, b) _mm256_unpacklo_epi64(a, b)
#define V_UNPACKHI64(a, b) _mm256_unpackhi_epi64(a, b)
#include "pixeleffect_shuffle.inc"
#endif
