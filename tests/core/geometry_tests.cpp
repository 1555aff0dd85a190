// Fractional rectangles, the proportional-rectangle rules, centring and the
// packed-colour conversions.
#include <gtest/gtest.h>

#include "effect/relrects.h"
#include "support/commonprocs.h"

namespace {

// Takes the edges in the order of Rect's own fields: top, left, bottom, right. relRect runs left,
// right, top, bottom, so the two kinds of literal must not be mixed up.
void expectRect(const Rect& r, int top, int left, int bottom, int right) {
    EXPECT_EQ(r.top, top);
    EXPECT_EQ(r.left, left);
    EXPECT_EQ(r.bottom, bottom);
    EXPECT_EQ(r.right, right);
}

}  // namespace

TEST(RelRects, FractionsToPixelsTruncateTowardZero) {
    const Rect ntsc{0, 0, 480, 720};
    relRect whole;
    InitRelRect(whole);
    expectRect(Rel2Rect(whole, ntsc), 0, 0, 480, 720);
    expectRect(Rel2Rect(relRect{0.25, 0.75, 0.25, 0.75}, ntsc), 120, 180, 360, 540);
    // 720 x 13/720 is 12.999999999999998 in double precision.
    EXPECT_EQ(Rel2Rect(relRect{13.0 / 720, 1, 0, 1}, ntsc).left, 12);
    // -0.001 x 720 is -0.72, which truncates to 0; rounding down would give -1.
    EXPECT_EQ(Rel2Rect(relRect{-0.001, 1, 0, 1}, ntsc).left, 0);
    // Wild fractions from a stored record wrap but do not misbehave.
    Rel2Rect(relRect{1e300, -1e300, 0.0 / 0.0, 1e12}, ntsc);
}

TEST(RelRects, PixelsToFractionsAndBack) {
    const Rect ntsc{0, 0, 480, 720};
    const relRect r = Rect2Rel(Rect{120, 180, 360, 540}, ntsc);
    EXPECT_DOUBLE_EQ(r.left, 0.25);
    EXPECT_DOUBLE_EQ(r.right, 0.75);
    EXPECT_DOUBLE_EQ(r.top, 0.25);
    EXPECT_DOUBLE_EQ(r.bottom, 0.75);

    // A frame away from the origin: its corner is subtracted before dividing, so left is (110 -
    // 20) / 720 = 0.125 and top is (60 - 10) / 480. The way back must add the corner again.
    const Rect frame{10, 20, 490, 740};
    const relRect off = Rect2Rel(Rect{60, 110, 300, 470}, frame);
    EXPECT_DOUBLE_EQ(off.left, 0.125);
    EXPECT_DOUBLE_EQ(off.right, 0.625);
    EXPECT_DOUBLE_EQ(off.top, 50.0 / 480);
    EXPECT_DOUBLE_EQ(off.bottom, 290.0 / 480);
    expectRect(Rel2Rect(off, frame), 60, 110, 300, 470);
}

TEST(Geometry, DimsAndProportionalRules) {
    int32_t wid, hig;
    GetDims(Rect{10, 20, 250, 380}, wid, hig);
    EXPECT_EQ(wid, 360);
    EXPECT_EQ(hig, 240);
    // An inverted rectangle gives negative sizes, here 0 - 20 and 5 - 10; nothing is clamped.
    GetDims(Rect{10, 20, 5, 0}, wid, hig);
    EXPECT_EQ(wid, -20);
    EXPECT_EQ(hig, -5);

    // The width of 100 stays and the height becomes 100 x 240 / 360 = 66.67, rounded to 67, so the
    // bottom is 20 + 67 = 87. The next case, 10 x 3 / 4 = 7.5, shows a half going up to 8.
    expectRect(KeepPropsWithFixedHorizontal(Rect{0, 0, 240, 360}, Rect{20, 30, 100, 130}), 20, 30,
               87, 130);
    expectRect(KeepPropsWithFixedHorizontal(Rect{0, 0, 3, 4}, Rect{0, 0, 10, 10}), 0, 0, 8, 10);
    expectRect(KeepPropsWithFixedVertical(Rect{0, 0, 720, 480}, Rect{0, 0, 240, 360}), 0, 0, 240,
               160);
    // Degenerate references.
    expectRect(KeepPropsWithFixedHorizontal(Rect{0, 0, 10, 0}, Rect{1, 2, 3, 4}), 1, 2, 3, 4);
    expectRect(KeepPropsWithFixedVertical(Rect{0, 0, 0, 10}, Rect{1, 2, 3, 4}), 1, 2, 3, 4);
    // A zero in the reference's divisor leaves the rectangle as it was, as in the two cases above.
    // A zero in its other side is a valid ratio and collapses the rectangle: bottom equals top
    // here, right equals left below.
    expectRect(KeepPropsWithFixedHorizontal(Rect{0, 0, 0, 10}, Rect{1, 2, 30, 40}), 1, 2, 1, 40);
    expectRect(KeepPropsWithFixedVertical(Rect{0, 0, 10, 0}, Rect{1, 2, 30, 40}), 1, 2, 30, 2);
}

TEST(Geometry, ProportionalFitAndCentring) {
    struct Case {
        Rect image, frame;
        int right, bottom;
    } cases[] = {
        {{0, 0, 480, 720}, {0, 0, 240, 360}, 360, 240},
        {{0, 0, 720, 480}, {0, 0, 240, 360}, 160, 240},
        {{0, 0, 100, 100}, {0, 0, 240, 360}, 240, 240},
        {{0, 0, 480, 720}, {0, 0, 360, 240}, 240, 160},
        {{0, 0, 350, 400}, {0, 0, 300, 400}, 400, 350},  // taller than the frame
    };
    // In these cases an image wider than tall takes the frame's full width, and the others take
    // its full height. That is why the last one, 400 x 350 in a frame of 400 x 300, keeps a height
    // of 350 and sticks out.
    for (const Case& c : cases)
        expectRect(CalcProportionalRectForFrame(c.image, c.frame), 0, 0, c.bottom, c.right);

    // The spare room is split evenly and the outer corner added: (360 - 240) / 2 + 20 = 80 for
    // left, (240 - 160) / 2 + 10 = 50 for top.
    Rect r{0, 0, 160, 240};
    CenterRectInRect(r, Rect{10, 20, 250, 380});
    expectRect(r, 50, 80, 210, 320);
}

TEST(Colours, PackedColourConversions) {
    // Each channel keeps its high byte only: 255, 128 and 0, packed as 255 x 65536 + 128 x 256 =
    // 16744448.
    EXPECT_EQ(RGBColor2LongInt(RGBColor{65535, 32768, 255}), 16744448);
    const RGBColor c = LongInt2RGBColor(16744448);
    EXPECT_EQ(c.red, 65280);
    EXPECT_EQ(c.green, 32768);
    EXPECT_EQ(c.blue, 0);
    // The low byte is lost in packing and comes back as zero, so full white returns as 255 x 256 =
    // 65280 and not 65535.
    const RGBColor white = LongInt2RGBColor(RGBColor2LongInt(SetRGBColor(-1, -1, -1)));
    EXPECT_EQ(white.red, 65280);

    // The top byte, 0x12, is dropped, so both values unpack to the same red and alpha is 0.
    // Packing ignores alpha too: 1 x 65536 + 2 x 256 + 3 = 66051.
    const pixRec a = LongInt2PixRec(0x12345678), b = LongInt2PixRec(0x00345678);
    EXPECT_EQ(a.alpha, 0);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.green, 0x56);
    EXPECT_EQ(a.blue, 0x78);
    EXPECT_EQ(PixRec2LongInt(pixRec{255, 1, 2, 3}), 66051);

    EXPECT_EQ(SetRGBColor(-1, 0, 0).red, 65535);
    // The low 16 bits are read as a signed number, so 65535 becomes -1.
    EXPECT_EQ(CarbonLoWord(65535), int16_t(-1));
    EXPECT_EQ(CarbonLoWord(65536 + 5), 5);
}
