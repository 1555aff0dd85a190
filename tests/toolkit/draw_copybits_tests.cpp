// CopyBits: same-size copies stay exact, scaled copies average when they
// shrink and interpolate when they grow, and the current port's clip holds.
#include <vector>

#include "draw_fixture.h"

namespace {

// Copies from images made by Source into the fixture's port, gw_, which PortTest has already made
// current; that is the port whose clip applies. Source images belong to the fixture, so tests must
// not dispose of them.
class Copy : public PortTest {
protected:
    // A source image of w x h whose pixel (h, v) is f(h, v).
    template <class F>
    GWorldPtr Source(int w, int h, F f) {
        // A Rect lists top, left, bottom, right, so the height comes before the width.
        const Rect r{0, 0, int16_t(h), int16_t(w)};
        GWorldPtr src = nullptr;
        EXPECT_EQ(NewGWorld(&src, 32, &r, nullptr, nullptr, 0), noErr);
        PixMapHandle pm = GetGWorldPixMap(src);
        for (int v = 0; v < h; ++v)
            for (int x = 0; x < w; ++x) {
                // Rows are stepped by the image's row bytes, which may exceed w * 4.
                uint8_t* p = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm)) +
                             v * intptr_t(GetPixRowBytes(pm)) + x * 4;
                const uint32_t c = f(x, v);
                p[0] = uint8_t(c >> 24);
                p[1] = uint8_t(c >> 16);
                p[2] = uint8_t(c >> 8);
                p[3] = uint8_t(c);
            }
        sources_.push_back(src);
        return src;
    }
    void CopyInto(GWorldPtr src, const Rect& srcRect, const Rect& dstRect) {
        CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(gw_), &srcRect, &dstRect,
                 srcCopy, nullptr);
    }
    void TearDown() override {
        // Disposed of while gw_ is still the current port, before the base class restores the
        // saved one.
        for (GWorldPtr g : sources_) DisposeGWorld(g);
        PortTest::TearDown();
    }
    std::vector<GWorldPtr> sources_;
};

uint32_t Grey(int level) { return Argb(255, uint8_t(level), uint8_t(level), uint8_t(level)); }

TEST_F(Copy, SameSizeCopiesAreExact) {
    GWorldPtr src =
        Source(8, 6, [](int h, int v) { return Argb(255, uint8_t(h * 30), uint8_t(v * 40), 7); });
    CopyInto(src, Rect{1, 2, 5, 7}, Rect{10, 20, 14, 25});
    for (int v = 0; v < 24; ++v)
        for (int h = 0; h < 32; ++h) {
            const bool inside = h >= 20 && h < 25 && v >= 10 && v < 14;
            // The copy moves pixels by 18 across and 9 down, so (20, 10) comes from (2, 1) and has
            // red 60 and green 40. Any filtering or slip by one pixel would change these values.
            ASSERT_EQ(At(h, v), inside ? Argb(255, uint8_t((h - 18) * 30), uint8_t((v - 9) * 40), 7)
                                       : kGround)
                << h << "," << v;
        }
}

TEST_F(Copy, ShrinkingAveragesTheAreaEachPixelCovers) {
    // Columns 0, 100, 200, 50 halved: (0 + 100) / 2 and (200 + 50) / 2.
    const int levels[4] = {0, 100, 200, 50};
    // Both rows are alike, so averaging the two rows as well leaves the column averages unchanged.
    GWorldPtr src = Source(4, 2, [&](int h, int) { return Grey(levels[h]); });
    CopyInto(src, Rect{0, 0, 2, 4}, Rect{0, 0, 1, 2});
    EXPECT_EQ(At(0, 0), Grey(50));
    EXPECT_EQ(At(1, 0), Grey(125));
    EXPECT_EQ(At(2, 0), kGround);
    EXPECT_EQ(At(0, 1), kGround);

    // A third: each destination pixel is one and a half source columns.
    const int ramp[3] = {0, 90, 180};
    // The middle column is split evenly between the two destination pixels, so each takes it at
    // half weight.
    GWorldPtr three = Source(3, 1, [&](int h, int) { return Grey(ramp[h]); });
    CopyInto(three, Rect{0, 0, 1, 3}, Rect{5, 0, 6, 2});
    EXPECT_EQ(At(0, 5), Grey(30));   // (0 + 90 / 2) / 1.5
    EXPECT_EQ(At(1, 5), Grey(150));  // (90 / 2 + 180) / 1.5
}

TEST_F(Copy, GrowingInterpolatesAndFlatColoursStayExact) {
    GWorldPtr src = Source(2, 1, [](int h, int) { return Grey(h ? 255 : 0); });
    CopyInto(src, Rect{0, 0, 1, 2}, Rect{0, 0, 1, 4});
    EXPECT_EQ(At(0, 0), Grey(0));
    // The centre of pixel 1 falls a quarter of the way between the two source pixels: 255 / 4 =
    // 63.75, rounded to 64. Pixel 2 is at three quarters, 191.25, rounded to 191.
    EXPECT_EQ(At(1, 0), Grey(64));
    EXPECT_EQ(At(2, 0), Grey(191));
    EXPECT_EQ(At(3, 0), Grey(255));

    // Any scale of one colour is that colour, to the bit.
    GWorldPtr flat = Source(97, 61, [](int, int) { return Argb(255, 201, 13, 77); });
    // These sizes give uneven ratios, such as 97 / 32 and 61 / 7, where the weights are fractions.
    // If their rounded sum fell short, 201 could come out as 200.
    const Rect sizes[] = {{0, 0, 24, 32}, {0, 0, 7, 5}, {3, 3, 20, 31}};
    for (const Rect& d : sizes) {
        MakePort(Rect{0, 0, 24, 32});
        CopyInto(flat, Rect{0, 0, 61, 97}, d);
        for (int v = d.top; v < d.bottom; ++v)
            for (int h = d.left; h < d.right; ++h) ASSERT_EQ(At(h, v), Argb(255, 201, 13, 77));
    }
}

TEST_F(Copy, TheCurrentPortsClipAndTheSourceBoundsLimitTheCopy) {
    GWorldPtr src = Source(64, 48, [](int, int) { return kRed; });
    const Rect clip{5, 5, 10, 12};
    ClipRect(&clip);
    CopyInto(src, Rect{0, 0, 48, 64}, Rect{0, 0, 24, 32});
    for (int v = 0; v < 24; ++v)
        for (int h = 0; h < 32; ++h)
            ASSERT_EQ(At(h, v), (h >= 5 && h < 12 && v >= 5 && v < 10) ? kRed : kGround);

    // A source rectangle reaching past the source: only pixels that have a
    // source are written.
    MakePort(Rect{0, 0, 24, 32});
    GWorldPtr small = Source(4, 4, [](int, int) { return kWhite; });
    // The scale of 2 comes from the full rectangles, not from the part that has pixels. The centre
    // of destination pixel 7 maps to 7.5 / 2 = 3.75, inside the 4 source columns; that of pixel 8
    // maps to 4.25, past them. Trimming the source rectangle without the destination would stretch
    // white as far as (15, 0).
    CopyInto(small, Rect{0, 0, 8, 8}, Rect{0, 0, 16, 16});
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(7, 7), kWhite);
    EXPECT_EQ(At(8, 8), kGround);
    EXPECT_EQ(At(15, 0), kGround);
}

}  // namespace
