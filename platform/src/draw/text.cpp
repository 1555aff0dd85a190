// text.cpp - anti-aliased text at the pen location, in the foreground
// colour, advancing the pen.
#include "FontCache.h"
#include "Raster.h"

using namespace platform::draw;

namespace {

constexpr int kDefaultTextSize = 12;

struct Style {
    int face = 0;
    int size = kDefaultTextSize;
};

Style currentStyle() {
    Style s;
    if (OpaqueGrafPort* port = platform::CurrentPort()) {
        // Only the lowest bit of textFace matters here; it selects the bold face.
        s.face = (port->textFace & 1) ? 1 : 0;
        if (port->textSize > 0) s.size = port->textSize;
    }
    return s;
}

// Calls f(glyph, pen offset) for each character in turn and gives the
// total advance: one layout for measuring and drawing, so that widths are
// exactly how far drawing moves the pen.
template <class F>
int layOut(const Style& s, const unsigned char* bytes, size_t length, F&& f) {
    int pen = 0;
    uint32_t previous = 0;
    // A flag of its own, since 0 is also a character that the text may contain.
    bool first = true;
    for (uint32_t code : DecodeText(bytes, length)) {
        // Kerning moves the pen before the glyph is placed, so the offset passed to f already
        // includes it.
        if (!first) pen += GetKerning(s.face, s.size, previous, code);
        const Glyph& g = GetGlyph(s.face, s.size, code);
        f(g, pen);
        pen += g.advance;
        previous = code;
        first = false;
    }
    return pen;
}

int measure(const unsigned char* bytes, size_t length) {
    return layOut(currentStyle(), bytes, length, [](const Glyph&, int) {});
}

void draw(const unsigned char* bytes, size_t length) {
    OpaqueGrafPort* port = platform::CurrentPort();
    if (!port) return;
    Target t;
    // Without a target nothing is painted, but the layout still runs so that the pen moves as
    // usual.
    const bool visible = CurrentTarget(t);
    const int penH = port->penLoc.h;
    const int baseline = port->penLoc.v;
    const int advance = layOut(currentStyle(), bytes, length, [&](const Glyph& g, int offset) {
        if (!visible) return;
        // The glyph's top counts upwards from the baseline while v grows downwards: baseline 20
        // and top 9 put the first row at 11.
        const int x0 = penH + offset + g.left, y0 = baseline - g.top;
        // Clipped here because BlendPixel does not check bounds.
        const int yStart = std::max(y0, int(t.area.top)),
                  yEnd = std::min(y0 + g.rows, int(t.area.bottom));
        const int xStart = std::max(x0, int(t.area.left)),
                  xEnd = std::min(x0 + g.width, int(t.area.right));
        for (int y = yStart; y < yEnd; ++y) {
            // Rows and columns count from the unclipped corner, so a glyph cut at the left or top
            // still shows its right part.
            const uint8_t* row = g.coverage.data() + size_t(y - y0) * size_t(g.width);
            for (int x = xStart; x < xEnd; ++x) BlendPixel(t, x, y, port->foreColor, row[x - x0]);
        }
    });
    // The sum is an int, held to the 16-bit range so that long text cannot wrap the pen round to
    // the other side.
    port->penLoc.h = int16_t(std::clamp(penH + advance, -32768, 32767));
}

}  // namespace

extern "C" {

// 0 means the default size.
void TextSize(int16_t size) {
    if (OpaqueGrafPort* port = platform::CurrentPort())
        port->textSize = size > 0 ? size : kDefaultTextSize;
}

void TextFace(int16_t face) {
    if (OpaqueGrafPort* port = platform::CurrentPort()) port->textFace = face;
}

void DrawString(ConstStr255Param s) {
    // The first byte is the length, so at most 255 bytes follow and no terminator is needed.
    if (s) draw(s + 1, s[0]);
}

// firstByte is an offset in bytes, not characters; one that falls inside a UTF-8 sequence makes
// the remaining bytes decode singly.
void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount) {
    if (!textBuf || firstByte < 0 || byteCount <= 0) return;
    draw(static_cast<const unsigned char*>(textBuf) + firstByte, size_t(byteCount));
}

int16_t StringWidth(ConstStr255Param s) { return s ? int16_t(measure(s + 1, s[0])) : 0; }

int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount) {
    if (!textBuf || firstByte < 0 || byteCount <= 0) return 0;
    // Held to the largest int16_t, as a long run can measure wider than the return type.
    return int16_t(std::min(
        measure(static_cast<const unsigned char*>(textBuf) + firstByte, size_t(byteCount)), 32767));
}

void GetFontInfo(FontInfo* info) {
    if (!info) return;
    // The same style that drawing uses, so the line metrics match the glyphs drawn.
    const Style s = currentStyle();
    const FontMetrics m = GetMetrics(s.face, s.size);
    info->ascent = int16_t(m.ascent);
    info->descent = int16_t(m.descent);
    info->widMax = int16_t(m.widMax);
    info->leading = int16_t(m.leading);
}

}  // extern "C"
