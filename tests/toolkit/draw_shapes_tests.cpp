// Drawing into the current port: colours, pen modes, the clip, rectangles,
// ovals and lines, checked pixel by pixel.
#include <functional>
#include <set>
#include <utility>

#include "draw_fixture.h"

namespace {

using Inside = std::function<bool(int h, int v)>;

// Works on the port that PortTest fills with kGround before each test, so a pixel left alone can
// be told from one drawn in any colour used here. Colours are compared exactly, with no tolerance.
class Shapes : public PortTest {
protected:
    // Every pixel of the port is `color` where `inside` holds and kGround
    // elsewhere.
    void ExpectOnly(const Inside& inside, uint32_t color) {
        // The whole port is scanned, so paint outside the shape fails as surely as a gap in it. A
        // failed ASSERT_EQ leaves only this helper, at the first wrong pixel; the calling test
        // goes on.
        for (int v = bounds_.top; v < bounds_.bottom; ++v)
            for (int h = bounds_.left; h < bounds_.right; ++h)
                ASSERT_EQ(At(h, v), inside(h, v) ? color : kGround) << "at h " << h << ", v " << v;
    }
};

bool InRect(const Rect& r, int h, int v) {
    // Right and bottom are excluded, so a rectangle with no height, or with its edges swapped,
    // holds no pixel.
    return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

TEST_F(Shapes, PaintAndEraseCoverExactlyTheHalfOpenRectangle) {
    // Rect lists top, left, bottom, right: this one covers rows 3 to 8 and columns 5 to 11.
    const Rect r{3, 5, 9, 12};
    RGBForeColor(&kRedRGB);
    PaintRect(&r);
    ExpectOnly([&](int h, int v) { return InRect(r, h, v); }, kRed);

    RGBBackColor(&kWhiteRGB);
    EraseRect(&r);
    ExpectOnly([&](int h, int v) { return InRect(r, h, v); }, kWhite);

    // One has no height, the other has bottom and right before top and left. The foreground is
    // still red while r is now white, so a stray pixel would show inside r as well as outside it.
    const Rect empty{4, 4, 4, 10}, inverted{8, 8, 2, 2};
    PaintRect(&empty);
    PaintRect(&inverted);
    FrameRect(&inverted);
    ExpectOnly([&](int h, int v) { return InRect(r, h, v); }, kWhite);
}

TEST_F(Shapes, FrameRectLiesInsideTheRectanglePenSizeThick) {
    struct Case {
        int16_t penW, penH;
    } cases[] = {{1, 1}, {2, 1}, {1, 3}};
    const Rect r{2, 4, 14, 20};
    for (const Case& c : cases) {
        // A fresh port for each case, so the frame of the case before doesn't count as ink in this
        // one.
        MakePort(Rect{0, 0, 24, 32});
        RGBForeColor(&kBlackRGB);
        PenSize(c.penW, c.penH);
        FrameRect(&r);
        SCOPED_TRACE(testing::Message() << "pen " << c.penW << " x " << c.penH);
        ExpectOnly(
            [&](int h, int v) {
                // With the 2 x 1 pen the frame is columns 4, 5, 18 and 19 and rows 2 and 13: penW
                // sets the thickness of the sides, penH that of the top and bottom.
                return InRect(r, h, v) && (h < r.left + c.penW || h >= r.right - c.penW ||
                                           v < r.top + c.penH || v >= r.bottom - c.penH);
            },
            kBlack);
    }
    // A rectangle thinner than two pens is filled.
    MakePort(Rect{0, 0, 24, 32});
    PenSize(3, 3);
    // Four rows high under a pen of 3: the top edge takes rows 2 to 4 and the bottom edge rows 3
    // to 5, so they overlap and no middle is left.
    const Rect thin{2, 2, 6, 20};
    FrameRect(&thin);
    ExpectOnly([&](int h, int v) { return InRect(thin, h, v); }, kBlack);
    PenNormal();
}

TEST_F(Shapes, TheClipAndTheBoundsLimitEveryShape) {
    const Rect clip{4, 6, 10, 16};
    ClipRect(&clip);
    Rect got;
    GetClip(&got);
    EXPECT_TRUE(EqualRect(&got, &clip));

    RGBForeColor(&kRedRGB);
    const Rect big{-100, -100, 100, 100};
    // This alone turns the clip area red; the shapes after it must add nothing outside. The line
    // starts and ends beyond the port but crosses the clip in row 7.
    PaintRect(&big);
    FrameRect(&big);
    PaintOval(&big);
    MoveTo(-50, 7);
    LineTo(300, 7);
    ExpectOnly([&](int h, int v) { return InRect(clip, h, v); }, kRed);

    // A clip larger than the port: only the bounds limit drawing.
    MakePort(Rect{0, 0, 24, 32});
    // The width of 60000 doesn't fit in the 16 bits of a coordinate, so clipping has to compare
    // edges or compute in a wider type.
    const Rect huge{-30000, -30000, 30000, 30000};
    ClipRect(&huge);
    RGBForeColor(&kBlackRGB);
    PaintRect(&big);
    ExpectOnly([](int, int) { return true; }, kBlack);
}

TEST_F(Shapes, PortsAwayFromTheOriginDrawInTheirOwnCoordinates) {
    // The top left pixel in memory is h 200, v 100 here. Addr subtracts the same origin, so r
    // lands in rows 5 and 6, columns 10 to 12 of the image.
    MakePort(Rect{100, 200, 120, 230});
    const Rect r{105, 210, 107, 213};
    RGBForeColor(&kRedRGB);
    PaintRect(&r);
    ExpectOnly([&](int h, int v) { return InRect(r, h, v); }, kRed);
}

TEST_F(Shapes, InvertRectInvertsColoursAndTwiceGivesThemBack) {
    Set(6, 6, Argb(255, 1, 2, 3));
    const Rect r{5, 5, 8, 8};
    InvertRect(&r);
    // Each colour byte becomes 255 minus itself, and alpha stays 255.
    EXPECT_EQ(At(6, 6), Argb(255, 254, 253, 252));
    EXPECT_EQ(At(5, 5), Argb(255, 255 - 10, 255 - 120, 255 - 40));
    EXPECT_EQ(At(8, 8), kGround);
    InvertRect(&r);
    EXPECT_EQ(At(6, 6), Argb(255, 1, 2, 3));
    EXPECT_EQ(At(5, 7), kGround);
}

TEST_F(Shapes, PenModesPaintForegroundBackgroundOrInvert) {
    // The xor modes expect the ground inverted, 255 - 10, 255 - 120, 255 - 40, whatever the
    // foreground; srcBic paints the background colour.
    struct Case {
        int16_t mode;
        uint32_t expected;
    } cases[] = {
        {patCopy, kRed},
        {srcCopy, kRed},
        {srcOr, kRed},  // a solid pen paints its colour in the "or" modes too
        {patOr, kRed},
        {srcBic, kWhite},
        {patXor, Argb(255, 245, 135, 215)},
        {srcXor, Argb(255, 245, 135, 215)},
    };
    const Rect r{1, 1, 3, 3};
    for (const Case& c : cases) {
        MakePort(Rect{0, 0, 24, 32});
        RGBForeColor(&kRedRGB);
        RGBBackColor(&kWhiteRGB);
        PenMode(c.mode);
        PaintRect(&r);
        EXPECT_EQ(At(1, 1), c.expected) << "mode " << c.mode;
        EXPECT_EQ(At(3, 3), kGround);
    }
    // The port is still in srcXor, the last case, and this pixel is inverted. Were the mode kept,
    // painting again would bring back the ground instead of red.
    PenNormal();
    PaintRect(&r);
    EXPECT_EQ(At(2, 2), kRed);
}

TEST_F(Shapes, ColoursAreKeptPerPortAndAPixelTakesTheHighByte) {
    // The port must return all 16 bits, while the pixel drops the low byte: 0x12ff gives 0x12,
    // where rounding to the nearest would give 0x13.
    const RGBColor odd{0x12ff, 0x3401, 0x5680};
    RGBForeColor(&odd);
    RGBColor got;
    GetForeColor(&got);
    EXPECT_EQ(got.red, odd.red);
    EXPECT_EQ(got.blue, odd.blue);
    const Rect r{0, 0, 1, 1};
    PaintRect(&r);
    EXPECT_EQ(At(0, 0), Argb(255, 0x12, 0x34, 0x56));

    GWorldPtr other = nullptr;
    ASSERT_EQ(NewGWorld(&other, 32, &r, nullptr, nullptr, 0), noErr);
    SetGWorld(other, nullptr);
    GetForeColor(&got);
    EXPECT_EQ(got.red, 0);  // a new port starts black on white
    GetBackColor(&got);
    EXPECT_EQ(got.green, 65535);
    // The fixture's port is made current again first, so the current port is never one already
    // disposed of.
    SetGWorld(gw_, nullptr);
    DisposeGWorld(other);
}

// The clip control's handles: three one-pixel circles, 12, 10 and 8 wide,
// black, white and black in srcOr over a red frame.
TEST_F(Shapes, HandleRingsAreBlackWhiteBlackAndLeaveTheMiddleAlone) {
    MakePort(Rect{0, 0, 12, 12});
    Rect square{0, 0, 12, 12};
    PenMode(srcOr);
    const RGBColor rings[3] = {kBlackRGB, kWhiteRGB, kBlackRGB};
    for (const RGBColor& c : rings) {
        RGBForeColor(&c);
        FrameOval(&square);
        // The square goes from 12 to 10 to 8 wide, so each one-pixel ring lies directly inside the
        // one before.
        InsetRect(&square, 1, 1);
    }
    PenNormal();
    SavePNG("handle_rings");

    // Across the middle row: black, white, black, untouched, then mirrored.
    const uint32_t row[12] = {kBlack,  kWhite,  kBlack,  kGround, kGround, kGround,
                              kGround, kGround, kGround, kBlack,  kWhite,  kBlack};
    for (int h = 0; h < 12; ++h) EXPECT_EQ(At(h, 6), row[h]) << "h " << h;
    // Corners stay outside the circle; the top row holds only the outer ring.
    EXPECT_EQ(At(0, 0), kGround);
    EXPECT_EQ(At(11, 11), kGround);
    EXPECT_EQ(At(5, 0), kBlack);
    EXPECT_EQ(At(5, 1), kWhite);
    // The rings are as round as the square: the same under every quarter
    // turn and mirror of it.
    for (int v = 0; v < 12; ++v)
        for (int h = 0; h < 12; ++h) {
            // Swapping h and v together with the two mirrors below yields all the quarter turns
            // too.
            ASSERT_EQ(At(h, v), At(v, h)) << h << "," << v;
            ASSERT_EQ(At(h, v), At(11 - h, v)) << h << "," << v;
            ASSERT_EQ(At(h, v), At(h, 11 - v)) << h << "," << v;
        }
    // The white ring is closed: every white pixel touches two others.
    for (int v = 0; v < 12; ++v)
        for (int h = 0; h < 12; ++h) {
            // Diagonal neighbours count, since a thin circle steps diagonally. The loose end of a
            // broken ring would have just one. The range checks come before At, which does no
            // checking of its own.
            if (At(h, v) != kWhite) continue;
            int neighbours = 0;
            for (int dv = -1; dv <= 1; ++dv)
                for (int dh = -1; dh <= 1; ++dh)
                    if ((dh || dv) && h + dh >= 0 && h + dh < 12 && v + dv >= 0 && v + dv < 12 &&
                        At(h + dh, v + dv) == kWhite)
                        ++neighbours;
            EXPECT_GE(neighbours, 2) << h << "," << v;
        }
}

TEST_F(Shapes, PaintOvalFillsThePixelsWhoseCentresLieInTheEllipse) {
    const Rect r{2, 2, 12, 22};  // 20 wide, 10 high
    RGBForeColor(&kRedRGB);
    PaintOval(&r);
    ExpectOnly(
        [&](int h, int v) {
            // The centre is h 12, v 7 and the half axes are 10 and 5. Pixel (2, 5) gives 0.9025 +
            // 0.09 and is in; (2, 4) gives 0.9025 + 0.25 and is out.
            const double x = (h + 0.5 - 12) / 10, y = (v + 0.5 - 7) / 5;
            return x * x + y * y <= 1.0;
        },
        kRed);
}

TEST_F(Shapes, LinesIncludeBothEndsAndMoveThePen) {
    RGBForeColor(&kBlackRGB);
    MoveTo(2, 3);
    LineTo(9, 3);
    LineTo(9, 6);
    MoveTo(0, 10);
    LineTo(5, 15);
    // A set, because the corner (9, 3) belongs to both of the first two lines: the second LineTo
    // starts where the first left the pen.
    std::set<std::pair<int, int>> expected;
    for (int h = 2; h <= 9; ++h) expected.insert({h, 3});
    for (int v = 3; v <= 6; ++v) expected.insert({9, v});
    for (int i = 0; i <= 5; ++i) expected.insert({i, 10 + i});
    ExpectOnly([&](int h, int v) { return expected.count({h, v}) > 0; }, kBlack);

    // A wider pen hangs below and right of the line.
    MakePort(Rect{0, 0, 24, 32});
    // The 2 x 2 pen reaches one pixel past the end at h 8, so columns 4 to 9 and rows 4 and 5 are
    // inked.
    PenSize(2, 2);
    MoveTo(4, 4);
    LineTo(8, 4);
    PenNormal();
    ExpectOnly([](int h, int v) { return h >= 4 && h < 10 && v >= 4 && v < 6; }, kBlack);
}

// A plain TEST, without the fixture, since no port may be current. The previous port and device
// are put back at the end for whatever runs next in this process.
TEST(DrawingWithoutAPort, DoesNothing) {
    CGrafPtr saved;
    GDHandle device;
    GetGWorld(&saved, &device);
    SetGWorld(nullptr, nullptr);
    const Rect r{0, 0, 10, 10};
    RGBForeColor(&kRedRGB);
    PaintRect(&r);
    FrameOval(&r);
    LineTo(5, 5);
    InvertRect(&r);
    Rect clip{1, 1, 1, 1};
    GetClip(&clip);
    EXPECT_TRUE(EmptyRect(&clip));
    SetGWorld(saved, device);
}

}  // namespace
