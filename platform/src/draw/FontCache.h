// FontCache.h - the sans-serif faces found through fontconfig, rendered by
// FreeType into anti-aliased coverage maps that are kept once made.
#ifndef PLATFORM_DRAW_FONTCACHE_H
#define PLATFORM_DRAW_FONTCACHE_H

#include <cstdint>
#include <string>
#include <vector>

namespace platform::draw {

struct Glyph {
    int left = 0;   // from the pen to the coverage map's left edge
    int top = 0;    // from the baseline up to its top edge
    int width = 0;  // of the coverage map
    int rows = 0;
    int advance = 0;                // whole pixels
    std::vector<uint8_t> coverage;  // width x rows, 0..255
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int leading = 0;
    int widMax = 0;
};

// face: 0 plain, 1 bold. size in pixels. The reference stays valid for the
// life of the process. When no font can be had the glyphs are empty boxes
// with an estimated advance, so that layouts keep their shape.
const Glyph& GetGlyph(int face, int size, uint32_t codePoint);
FontMetrics GetMetrics(int face, int size);
// Whole pixels to add between two characters (negative: closer), from the
// face's kerning pairs; 0 without a font or a pair.
int GetKerning(int face, int size, uint32_t left, uint32_t right);

// Bytes of text to code points: UTF-8 where the bytes are valid UTF-8, one
// Latin-1 character per byte where they are not.
std::vector<uint32_t> DecodeText(const unsigned char* text, size_t length);

}  // namespace platform::draw

#endif
