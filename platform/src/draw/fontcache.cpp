// fontcache.cpp - fontconfig finds the faces, FreeType renders them.
#include "FontCache.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace platform::draw {

namespace {

// A private configuration, dropped once the files are known, so that the
// process keeps nothing of fontconfig's.
std::string findFontFile(FcConfig* config, bool bold, int* index) {
    *index = 0;
    FcPattern* pattern = FcNameParse(
        reinterpret_cast<const FcChar8*>(bold ? "sans-serif:weight=bold" : "sans-serif"));
    if (!pattern) return {};
    // The configuration's rules are applied before the generic defaults, and both before
    // FcFontMatch, which expects a pattern prepared this way.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::string path;
    if (match) {
        // The string belongs to match, so it is copied into path before match is destroyed.
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        // One font file can hold several faces, and this picks the one matched. When the pattern
        // has no index, the 0 set at the top stands.
        FcPatternGetInteger(match, FC_INDEX, 0, index);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

// Owns the FreeType library, a plain face (0), a bold face (1) and two caches. The public methods
// lock the mutex for their whole run, because select changes the size of a face that all callers
// share. The private methods rely on that lock being held already.
class Fonts {
public:
    Fonts() {
        // With no library both faces stay null, and the other methods work from estimates based on
        // the size.
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            std::fprintf(stderr, "zorplatform: FreeType could not start; text is not drawn\n");
            return;
        }
        FcConfig* config = FcInitLoadConfigAndFonts();
        for (int face = 0; face < 2; ++face) {
            int index = 0;
            const std::string path =
                config ? findFontFile(config, face == 1, &index) : std::string();
            // A null entry is what select tests for, so a failed load is put back to null
            // explicitly.
            if (path.empty() || FT_New_Face(library_, path.c_str(), index, &faces_[face]) != 0) {
                faces_[face] = nullptr;
                if (face == 0)
                    std::fprintf(stderr,
                                 "zorplatform: no sans-serif font found through fontconfig; "
                                 "text is not drawn\n");
            }
        }
        if (config) FcConfigDestroy(config);
        // A missing bold face is drawn emboldened from the plain one.
        if (!faces_[1]) syntheticBold_ = true;
    }
    ~Fonts() {
        // Faces go before the library that they were created from.
        for (FT_Face f : faces_)
            if (f) FT_Done_Face(f);
        if (library_) FT_Done_FreeType(library_);
    }

    // The reference is used after the lock is released. That holds because std::map never moves
    // its elements and nothing erases from glyphs_.
    const Glyph& glyph(int face, int size, uint32_t code) {
        std::lock_guard lock(mutex_);
        const auto key = std::make_tuple(face, size, code);
        auto it = glyphs_.find(key);
        if (it != glyphs_.end()) return it->second;
        return glyphs_.emplace(key, render(face, size, code)).first->second;
    }

    int kerning(int face, int size, uint32_t left, uint32_t right) {
        std::lock_guard lock(mutex_);
        // The pair is ordered, left in the high half: 0x41 then 0x56 gives 0x0000004100000056, a
        // different key from 0x56 then 0x41.
        const auto key = std::make_tuple(face, size, uint64_t(left) << 32 | right);
        auto it = kerning_.find(key);
        if (it != kerning_.end()) return it->second;
        // Pairs without kerning, and lookups that fail, are cached as 0 too.
        int k = 0;
        FT_Face f = select(face, size);
        FT_Vector delta{0, 0};
        if (f && FT_HAS_KERNING(f) &&
            FT_Get_Kerning(f, FT_Get_Char_Index(f, left), FT_Get_Char_Index(f, right),
                           FT_KERNING_DEFAULT, &delta) == 0)
            k = int(delta.x >> 6);  // already on whole pixels
        kerning_.emplace(key, k);
        return k;
    }

    FontMetrics metrics(int face, int size) {
        std::lock_guard lock(mutex_);
        FontMetrics m;
        FT_Face f = select(face, size);
        if (!f) {
            // Estimates without a font, both rounded up: size 12 gives ascent 39 / 4 = 9 and
            // descent 15 / 4 = 3.
            m.ascent = (size * 3 + 3) / 4;
            m.descent = (size + 3) / 4;
            m.widMax = size;
            return m;
        }
        const FT_Size_Metrics& sm = f->size->metrics;
        // FreeType measures in 64ths of a pixel, and adding 63 rounds up: 11.25 pixels is 720, and
        // 783 >> 6 is 12. The descender is negative below the baseline, hence the sign change in
        // the next line.
        m.ascent = int((sm.ascender + 63) >> 6);
        m.descent = int((-sm.descender + 63) >> 6);
        // Rounding ascent and descent up can exceed the rounded height, for example 12 + 3 against
        // 14, so leading stops at 0.
        m.leading = std::max(0, int((sm.height + 32) >> 6) - m.ascent - m.descent);
        m.widMax = int((sm.max_advance + 63) >> 6);
        return m;
    }

private:
    // The face at a size, or nil when there is no font.
    FT_Face select(int face, int size) {
        // Any value other than 1, and 1 when there is no bold face, gives the plain face.
        FT_Face f = (face == 1 && faces_[1]) ? faces_[1] : faces_[0];
        if (!f) return nullptr;
        // The size is state of the face, left by whichever call came last, so it is checked on
        // every use. Width 0 means the same as the height.
        if (f->size->metrics.x_ppem != size || f->size->metrics.y_ppem != size)
            FT_Set_Pixel_Sizes(f, 0, FT_UInt(size));
        return f;
    }

    Glyph render(int face, int size, uint32_t code) {
        Glyph g;
        FT_Face f = select(face, size);
        if (!f) {
            // Half the size, rounded up (13 gives 7), so text still has a width without a font.
            g.advance = (size + 1) / 2;
            return g;
        }
        // A character the font lacks gives index 0, the font's missing-glyph shape.
        const FT_UInt index = FT_Get_Char_Index(f, code);
        if (FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) return g;
        // This changes the outline, so it must come after loading and before rendering. The
        // strength is in 64ths of a pixel: size 16 gives 64, one whole pixel.
        if (face == 1 && syntheticBold_) FT_Outline_Embolden(&f->glyph->outline, size * 4);
        if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0) return g;
        const FT_GlyphSlot slot = f->glyph;
        // Rounded to the nearest pixel, plus one to make room for the emboldened strokes.
        g.advance = int((slot->advance.x + 32) >> 6) + (face == 1 && syntheticBold_ ? 1 : 0);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(slot->bitmap.width);
        g.rows = int(slot->bitmap.rows);
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        for (int y = 0; y < g.rows; ++y) {
            // Rows in the slot may be padded, so they are stepped by pitch and packed to exactly
            // width bytes. The copy is needed because the next load reuses the slot.
            const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
            std::copy(row, row + g.width, g.coverage.begin() + y * g.width);
        }
        return g;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    FT_Face faces_[2] = {nullptr, nullptr};
    bool syntheticBold_ = false;
    std::map<std::tuple<int, int, uint32_t>, Glyph> glyphs_;
    std::map<std::tuple<int, int, uint64_t>, int> kerning_;
};

Fonts& fonts() {
    // Built on the first call, so fontconfig is not touched until text is measured or drawn.
    static Fonts instance;
    return instance;
}

}  // namespace

const Glyph& GetGlyph(int face, int size, uint32_t codePoint) {
    return fonts().glyph(face, size, codePoint);
}

FontMetrics GetMetrics(int face, int size) { return fonts().metrics(face, size); }

int GetKerning(int face, int size, uint32_t left, uint32_t right) {
    return fonts().kerning(face, size, left, right);
}

// Reads UTF-8 and never fails: a byte that does not start a well-formed sequence becomes one
// character by itself.
std::vector<uint32_t> DecodeText(const unsigned char* text, size_t length) {
    std::vector<uint32_t> out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        const unsigned char c = text[i];
        // The number of continuation bytes, or -1 for a byte that cannot lead. 0xC0 and 0xC1 are
        // among those, as they could only begin overlong forms.
        const int extra = c >= 0xF5   ? -1
                          : c >= 0xF0 ? 3
                          : c >= 0xE0 ? 2
                          : c >= 0xC2 ? 1
                          : c >= 0x80 ? -1
                                      : 0;
        uint32_t code = c;
        bool valid = extra >= 0;
        if (extra > 0) {
            // Keeps the lead byte's payload bits: E2 82 AC starts as 0x2, then becomes 0x82, then
            // 0x20AC.
            code = c & (0x3F >> extra);
            for (int k = 1; valid && k <= extra; ++k) {
                if (i + size_t(k) >= length || (text[i + k] & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                code = (code << 6) | (text[i + k] & 0x3F);
            }
            // Overlong forms and surrogates are not characters.
            if (valid && ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
                          (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF))
                valid = false;
        }
        if (!valid) {
            out.push_back(c);  // Latin-1
            // Only the lead byte is consumed, so those after it are tried afresh: E9 74 gives 0xE9
            // and then 0x74.
            ++i;
            continue;
        }
        out.push_back(code);
        i += size_t(extra) + 1;
    }
    return out;
}

}  // namespace platform::draw
