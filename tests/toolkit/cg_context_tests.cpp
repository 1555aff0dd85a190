// Drawing contexts: bitmap contexts and their images, contexts on ports,
// graphics state, clearing and images drawn scaled and turned.
#include <cmath>
#include <vector>

#include "draw_fixture.h"
#include "platform/CGContext.h"
#include "platform/Testing.h"

namespace {

// An image of w x h whose pixel (x, y), y from the top, is f(x, y).
template <class F>
CGImageRef MakeImage(int w, int h, F f) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Split by shifts into alpha, red, green, blue, so the bytes are the same on any
            // machine: Distinct(0, 0) is stored as 255, 1, 2, 99.
            const uint32_t c = f(x, y);
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(c >> 24);
            p[1] = uint8_t(c >> 16);
            p[2] = uint8_t(c >> 8);
            p[3] = uint8_t(c);
        }
    return PlatformCreateImageFromPixels(px.data(), size_t(w), size_t(h), size_t(w) * 4);
}

// A different opaque colour for every pixel of a small image.
uint32_t Distinct(int x, int y) { return Argb(255, uint8_t(40 * x + 1), uint8_t(50 * y + 2), 99); }

// Adds a leak check to the port fixture: the numbers of live contexts and images must be the same
// after a test as before it, so a test has to release whatever it creates or retains.
class Context : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        // Counted after the base class has made its port, and compared in TearDown before that
        // port goes, so both counts are taken with a port in place.
        contexts_ = PlatformLiveContextCount();
        images_ = PlatformLiveImageCount();
    }
    void TearDown() override {
        EXPECT_EQ(PlatformLiveContextCount(), contexts_);
        EXPECT_EQ(PlatformLiveImageCount(), images_);
        PortTest::TearDown();
    }
    // Draws image into a QD rectangle of the port, turned by angle.
    void DrawInto(CGImageRef image, const Rect& r, double angle) {
        CGContextRef ctx = nullptr;
        ASSERT_EQ(QDBeginCGContext(gw_, &ctx), noErr);
        const CGFloat w = r.right - r.left, h = r.bottom - r.top;
        // Context coordinates run upwards from the port's bottom edge. In a port 24 high, a
        // rectangle with bottom 7 starts at y = 24 - 7 = 17. x is r.left unchanged, so the port's
        // left edge must be 0.
        const CGFloat x = r.left, y = CGFloat(bounds_.bottom - r.bottom);
        CGContextSaveGState(ctx);
        // The order matters: the origin moves to the rectangle's centre first, then the axes turn
        // about it, and the image is drawn centred on it. Turning first would swing the rectangle
        // about the port's corner.
        CGContextTranslateCTM(ctx, x + w / 2, y + h / 2);
        CGContextRotateCTM(ctx, CGFloat(angle));
        CGContextDrawImage(ctx, CGRectMake(-w / 2, -h / 2, w, h), image);
        CGContextRestoreGState(ctx);
        ASSERT_EQ(QDEndCGContext(gw_, &ctx), noErr);
        EXPECT_EQ(ctx, nullptr);
        CGContextRelease(ctx);  // harmless after the end
    }
    int64_t contexts_ = 0, images_ = 0;
};

TEST_F(Context, BitmapContextsTakeOnlyTheLayoutOfOurPixels) {
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    struct Case {
        size_t w, h, bits, rowBytes;
        CGBitmapInfo info;
        bool made;
    } cases[] = {
        {4, 3, 8, 0, kCGImageAlphaPremultipliedFirst, true},
        {4, 3, 8, 64, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Big, true},
        {4, 3, 8, 16, kCGImageAlphaNoneSkipFirst, true},
        {4, 3, 8, 12, kCGImageAlphaPremultipliedFirst, false},  // rows too short
        {4, 3, 16, 0, kCGImageAlphaPremultipliedFirst, false},
        {4, 3, 8, 0, kCGImageAlphaPremultipliedLast, false},
        {4, 3, 8, 0, kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, false},
        {0, 3, 8, 0, kCGImageAlphaPremultipliedFirst, false},
    };
    for (const Case& c : cases) {
        // With no buffer passed in, the context provides its own, which is why the pixels can be
        // expected to be cleared below.
        CGContextRef ctx =
            CGBitmapContextCreate(nullptr, c.w, c.h, c.bits, c.rowBytes, rgb, c.info);
        EXPECT_EQ(ctx != nullptr, c.made)
            << c.w << "x" << c.h << " bits " << c.bits << " info " << c.info;
        if (ctx) {
            // A row size of 0 leaves the choice to the context, which packs the rows: 4 pixels
            // give 16 bytes. A larger size, such as 64, is kept as given.
            EXPECT_EQ(CGBitmapContextGetBytesPerRow(ctx), c.rowBytes ? c.rowBytes : c.w * 4);
            const auto* px = static_cast<const uint8_t*>(CGBitmapContextGetData(ctx));
            // Looks at the first and the last byte of the buffer; with 3 rows of 64 bytes the last
            // is byte 191, in the padding of the last row. The OR is 0 only if both are 0.
            EXPECT_EQ(px[0] | px[c.h * CGBitmapContextGetBytesPerRow(ctx) - 1], 0);  // cleared
        }
        CGContextRelease(ctx);
    }
    // A colour space is required even when the layout is otherwise accepted.
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 3, 8, 0, nullptr, kCGImageAlphaPremultipliedFirst),
              nullptr);
    CGColorSpaceRelease(rgb);
}

TEST_F(Context, ImagesOfABitmapContextAreCopies) {
    std::vector<uint8_t> px(3 * 40, 0);  // 3 rows of 40 bytes for 2 x 3 pixels
    // Row 1 starts at byte 40, pixel 1 is 4 bytes further, and red follows alpha: byte 45.
    px[40 + 4 + 1] = 200;                // pixel (1, 1) red
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef ctx =
        CGBitmapContextCreate(px.data(), 2, 3, 8, 40, rgb, kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    ASSERT_NE(ctx, nullptr);
    CGImageRef image = CGBitmapContextCreateImage(ctx);
    CGContextRelease(ctx);
    // Changes the caller's buffer after the image was made. An image sharing that memory would
    // show 7 below instead of 200.
    px[40 + 4 + 1] = 7;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 2u);
    EXPECT_EQ(CGImageGetHeight(image), 3u);
    // Steps by the image's own row size, which need not be the 40 bytes of the context it came
    // from.
    EXPECT_EQ(PlatformImagePixels(image)[CGImageGetBytesPerRow(image) + 4 + 1], 200);
    CGImageRelease(image);
}

TEST_F(Context, AnImageDrawnAtItsSizeWithoutTurningLandsExactly) {
    CGImageRef image = MakeImage(3, 2, Distinct);
    const Rect r{5, 7, 7, 10};  // 3 wide, 2 high
    DrawInto(image, r, 0.0);
    // The whole port is compared, so a pixel spilled outside the rectangle fails the test as
    // surely as a wrong one inside.
    for (int v = 0; v < 24; ++v)
        for (int h = 0; h < 32; ++h) {
            const bool inside = h >= 7 && h < 10 && v >= 5 && v < 7;
            ASSERT_EQ(At(h, v), inside ? Distinct(h - 7, v - 5) : kGround) << h << "," << v;
        }
    CGImageRelease(image);
}

TEST_F(Context, AQuarterTurnTurnsTheImageAnticlockwiseAboutTheCentre) {
    // 4 x 2 about the centre (4, 4): afterwards 2 wide and 4 high, its top
    // row down the left-hand column, read upwards.
    CGImageRef image = MakeImage(4, 2, Distinct);
    // The second angle misses the quarter turn by a millionth of a radian. Two pixels from the
    // centre that is a shift of about 0.000002 pixel, which must not blend neighbours or lose an
    // edge.
    const double turns[] = {M_PI / 2, M_PI / 2 + 1e-6};
    for (double angle : turns) {
        // A fresh port for each angle, so the second turn cannot pass on pixels left by the first.
        MakePort(Rect{0, 0, 24, 32});
        DrawInto(image, Rect{3, 2, 5, 6}, angle);
        for (int v = 0; v < 24; ++v)
            for (int h = 0; h < 32; ++h) {
                const bool inside = h >= 3 && h < 5 && v >= 2 && v < 6;
                // Going down the port walks the image's columns backwards, and going right walks
                // its rows downwards. The pixel at (3, 2) is image pixel (3, 0), the top right
                // corner; the one at (3, 5) is (0, 0), the top left.
                ASSERT_EQ(At(h, v), inside ? Distinct(3 - (v - 2), h - 3) : kGround)
                    << "angle " << angle << " at " << h << "," << v;
            }
    }
    CGImageRelease(image);
}

TEST_F(Context, ScalingIsBilinearWithTheCornersKept) {
    CGImageRef image = MakeImage(2, 2, [](int x, int y) {
        return Argb(255, uint8_t(x ? 200 : 0), uint8_t(y ? 100 : 0), 0);
    });
    DrawInto(image, Rect{0, 0, 4, 4}, 0.0);
    SavePNG("cg_scaled");
    // Pixel centres are mapped back to the image: h goes to (h + 0.5) * 2 / 4 - 0.5, that is
    // -0.25, 0.25, 0.75 and 1.25. Positions beyond the outer pixel centres take the edge colour,
    // so the corners stay pure, while h = 2 gets 0.75 * 200 = 150 and v = 1 gets 0.25 * 100 = 25.
    EXPECT_EQ(At(0, 0), Argb(255, 0, 0, 0));
    EXPECT_EQ(At(3, 0), Argb(255, 200, 0, 0));
    EXPECT_EQ(At(0, 3), Argb(255, 0, 100, 0));
    EXPECT_EQ(At(3, 3), Argb(255, 200, 100, 0));
    EXPECT_EQ(At(1, 0), Argb(255, 50, 0, 0));  // a quarter of the way
    EXPECT_EQ(At(2, 1), Argb(255, 150, 25, 0));
    CGImageRelease(image);
}

TEST_F(Context, TransparentPixelsLetTheGroundThroughAndClearMakesThemSo) {
    CGImageRef image = MakeImage(2, 1, [](int x, int) {
        return x ? Argb(0, 0, 0, 0) : Argb(128, 128, 0, 0);  // half-covered red, nothing
    });
    DrawInto(image, Rect{0, 0, 1, 2}, 0.0);
    // The ground keeps 127/255 of its strength: 10, 120 and 40 become 5, 60 and 20. The image's
    // red is already multiplied by its alpha, so its 128 is added as it is.
    EXPECT_EQ(At(0, 0), Argb(255, 128 + 5, 60, 20));  // premultiplied over the ground
    EXPECT_EQ(At(1, 0), kGround);

    CGContextRef ctx = nullptr;
    ASSERT_EQ(QDBeginCGContext(gw_, &ctx), noErr);
    // The rectangle spans y 22 to 23 from the bottom of a port 24 high, which is the row v = 24 -
    // 23 = 1.
    CGContextClearRect(ctx, CGRectMake(1, 22, 2, 1));  // v 1, h 1 and 2
    QDEndCGContext(gw_, &ctx);
    // Clearing replaces the pixel, alpha included, where drawing a transparent colour would have
    // left the ground as it was.
    EXPECT_EQ(At(1, 1), 0u);
    EXPECT_EQ(At(2, 1), 0u);
    EXPECT_EQ(At(3, 1), kGround);
    EXPECT_EQ(At(1, 2), kGround);
    CGImageRelease(image);
}

TEST_F(Context, AContextOnAPortKeepsToItsClipAndStateComesBack) {
    const Rect clip{2, 3, 6, 9};
    ClipRect(&clip);
    CGContextRef ctx = nullptr;
    ASSERT_EQ(QDBeginCGContext(gw_, &ctx), noErr);
    CGContextSaveGState(ctx);
    CGContextTranslateCTM(ctx, 5, 7);
    CGContextRotateCTM(ctx, 1.0f);
    CGContextScaleCTM(ctx, 2, 3);
    CGContextRestoreGState(ctx);
    CGContextRestoreGState(ctx);  // one restore too many does nothing
    // All three changes to the matrix must be undone by the one restore, and the surplus restore
    // must not disturb the result.
    const CGAffineTransform m = CGContextGetCTM(ctx);
    EXPECT_EQ(m.a, 1);
    EXPECT_EQ(m.b, 0);
    EXPECT_EQ(m.tx, 0);
    EXPECT_EQ(m.ty, 0);
    CGContextSetRGBFillColor(ctx, 1, 0, 0, 1);
    // Reaches past the port on every side, so only the clip can account for the edges of the red
    // area.
    CGContextFillRect(ctx, CGRectMake(-100, -100, 1000, 1000));
    // A refused end must leave ctx usable: the same context is ended properly further down, after
    // two failed attempts.
    EXPECT_NE(QDEndCGContext(nullptr, &ctx), noErr);
    GWorldPtr other = nullptr;
    ASSERT_EQ(NewGWorld(&other, 32, &clip, nullptr, nullptr, 0), noErr);
    EXPECT_EQ(QDEndCGContext(other, &ctx), paramErr);  // not that port's context
    DisposeGWorld(other);
    ASSERT_EQ(QDEndCGContext(gw_, &ctx), noErr);
    EXPECT_EQ(QDEndCGContext(gw_, &ctx), paramErr);  // ended already
    for (int v = 0; v < 24; ++v)
        for (int h = 0; h < 32; ++h)
            ASSERT_EQ(At(h, v), (h >= 3 && h < 9 && v >= 2 && v < 6) ? kRed : kGround);
    EXPECT_NE(QDBeginCGContext(nullptr, &ctx), noErr);
    EXPECT_EQ(ctx, nullptr);
}

TEST_F(Context, AContextKeptPastItsEndDrawsNothing) {
    CGContextRef ctx = nullptr;
    ASSERT_EQ(QDBeginCGContext(gw_, &ctx), noErr);
    // The extra reference keeps the context object alive after QDEndCGContext has cleared ctx. It
    // must be released below, or the fixture's live count will not match.
    CGContextRef kept = CGContextRetain(ctx);
    QDEndCGContext(gw_, &ctx);
    // The port may be drawn on or disposed of by others once the context has ended, so a late fill
    // must leave its pixels alone.
    CGContextSetRGBFillColor(kept, 1, 1, 1, 1);
    CGContextFillRect(kept, CGRectMake(0, 0, 32, 24));
    EXPECT_EQ(At(0, 0), kGround);
    CGContextRelease(kept);
}

}  // namespace
