// pixeleffect_paths.h - the row loops of the pixel effect, one per kind of
// vector unit, for pixeleffect.cpp to choose from. Each recolours the first
// pixels of a row span and says how many it did; the portable loop does the
// rest. src and dst may be the same row (the effect in place), not parts of
// rows that overlap otherwise. The ...Streamed loops write past the caches
// and need dst aligned to their vector's width (16, 32, 64 bytes); the
// caller ends the frame with an sfence.
#ifndef ZOR_PIXELEFFECT_PATHS_H
#define ZOR_PIXELEFFECT_PATHS_H

#include <cstdint>

#include "pixeleffect.h"

void RecolourRowPortable(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t);

#if defined(__x86_64__) || defined(__i386__)
#define ZOR_EFFECT_X86 1
int RecolourRowSSE41(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t);
int RecolourRowAVX2(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t);
int RecolourRowAVX512VBMI(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t);
int RecolourRowSSE41Streamed(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t);
int RecolourRowAVX2Streamed(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t);
int RecolourRowAVX512VBMIStreamed(const uint8_t* src, uint8_t* dst, int count, const CMYTables& t);
#endif

#endif
