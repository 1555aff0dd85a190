// Text: anti-aliased glyphs in the foreground colour at the pen, widths
// that match how far the pen goes, sizes, faces and the clip.
#include <algorithm>

#include "draw_fixture.h"

namespace {

class Text : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        MakePort(Rect{0, 0, 40, 200});
        RGBBackColor(&kWhiteRGB);
        const Rect all{0, 0, 40, 200};
        EraseRect(&all);
    }
    // The box around every pixel that is no longer white.
    Rect Inked() const {
        Rect box{32767, 32767, -32768, -32768};
        for (int v = bounds_.top; v < bounds_.bottom; ++v)
            for (int h = bounds_.left; h < bounds_.right; ++h)
                if (At(h, v) != kWhite) {
                    box.top = std::min<int16_t>(box.top, int16_t(v));
                    box.left = std::min<int16_t>(box.left, int16_t(h));
                    box.bottom = std::max<int16_t>(box.bottom, int16_t(v + 1));
                    box.right = std::max<int16_t>(box.right, int16_t(h + 1));
                }
        return box;
    }
};

const unsigned char kHello[] = "\x0bHello, Zorg";

TEST_F(Text, DrawsAntiAliasedInkAroundTheBaseline) {
    RGBForeColor(&kBlackRGB);
    MoveTo(10, 25);
    DrawString(kHello);
    SavePNG("text_hello");
    const int16_t width = StringWidth(kHello);
    EXPECT_GT(width, 40);
    EXPECT_LT(width, 120);
    const Rect ink = Inked();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + width + 1);
    EXPECT_LT(ink.top, 25 - 6);  // capitals rise well above the baseline
    EXPECT_GE(ink.top, 25 - 14);
    EXPECT_GT(ink.bottom, 25);  // the comma hangs below it
    EXPECT_LE(ink.bottom, 25 + 4);

    int black = 0, grey = 0;
    for (int v = ink.top; v < ink.bottom; ++v)
        for (int h = ink.left; h < ink.right; ++h) {
            const uint32_t p = At(h, v);
            if (p == kBlack)
                ++black;
            else if (p != kWhite)
                ++grey;
            ASSERT_EQ(p >> 24, 255u);
            // Grey, never coloured: the ink is the foreground colour blended.
            ASSERT_EQ((p >> 16) & 255, (p >> 8) & 255);
        }
    EXPECT_GT(black, 5);  // stems are solid
    EXPECT_GT(grey, 20);  // anti-aliased edges
}

TEST_F(Text, ThePenAdvancesByTheMeasuredWidth) {
    MoveTo(5, 30);
    DrawString(kHello);
    DrawText("abc", 0, 3);
    const int16_t expected = int16_t(5 + StringWidth(kHello) + TextWidth("abc", 0, 3));
    // A one-character string drawn now starts where the pen stands.
    const Rect before = Inked();
    const unsigned char bar[] = "\x01|";
    DrawString(bar);
    const Rect after = Inked();
    EXPECT_GE(after.right, before.right);
    EXPECT_GE(after.right - 1, expected);
    EXPECT_LE(after.right, expected + StringWidth(bar) + 1);
    EXPECT_EQ(TextWidth("xabcx", 1, 3), TextWidth("abc", 0, 3));
    EXPECT_EQ(TextWidth("abc", 0, 0), 0);
}

TEST_F(Text, SizeFaceAndMetrics) {
    FontInfo small, large;
    TextSize(12);
    GetFontInfo(&small);
    const int16_t plain12 = StringWidth(kHello);
    TextSize(24);
    GetFontInfo(&large);
    const int16_t plain24 = StringWidth(kHello);
    EXPECT_GE(small.ascent, 9);
    EXPECT_LE(small.ascent, 14);
    EXPECT_GE(small.descent, 2);
    EXPECT_GT(large.ascent, small.ascent * 3 / 2);
    EXPECT_GT(plain24, plain12 * 3 / 2);

    TextSize(0);  // the default, 12
    EXPECT_EQ(StringWidth(kHello), plain12);
    TextFace(1);
    EXPECT_GT(StringWidth(kHello), plain12);  // bold is wider
    TextFace(0);
    EXPECT_EQ(StringWidth(kHello), plain12);

    // Kerning pairs of the face close up "To".
    const unsigned char to[] = "\x02To", t[] = "\x01T", o[] = "\x01o";
    EXPECT_LT(StringWidth(to), StringWidth(t) + StringWidth(o));
}

TEST_F(Text, BytesAreUtf8WhereValidAndLatin1Otherwise) {
    const unsigned char utf8[] = "\x02\xC3\xA9";    // é in UTF-8
    const unsigned char latin1[] = "\x01\xE9";      // é in Latin-1
    const unsigned char truncated[] = "\x01\xC3";   // a lone lead byte: Ã
    const unsigned char aTilde[] = "\x02\xC3\x83";  // Ã in UTF-8
    EXPECT_EQ(StringWidth(utf8), StringWidth(latin1));
    EXPECT_EQ(StringWidth(truncated), StringWidth(aTilde));
    EXPECT_GT(StringWidth(utf8), 0);
}

TEST_F(Text, TextStaysInsideTheClip) {
    const Rect clip{0, 0, 40, 30};
    ClipRect(&clip);
    RGBForeColor(&kBlackRGB);
    MoveTo(10, 25);
    DrawString(kHello);
    const Rect ink = Inked();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);
    EXPECT_GT(ink.right, 20);
}

}  // namespace
