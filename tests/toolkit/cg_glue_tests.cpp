// The effect's image glue: port rectangles as context rectangles, offscreen
// images copied into images, images drawn into ports, the rendered copy.
#include <cmath>
#include <vector>

#include "draw_fixture.h"
#include "effect/CGglue.h"
#include "effect/lineEffect.h"
#include "platform/Alerts.h"
#include "platform/Process.h"
#include "platform/Testing.h"

namespace {

TEST(QDRectToGCRect, FlipsTheVerticalAxisWithinThePortsFrame) {
    struct Case {
        Rect rect, frame;
        CGRect expected;
    } cases[] = {
        {{10, 20, 110, 220}, {0, 0, 480, 720}, {{20, 370}, {200, 100}}},
        {{0, 0, 480, 720}, {0, 0, 480, 720}, {{0, 0}, {720, 480}}},
        {{470, 710, 480, 720}, {0, 0, 480, 720}, {{710, 0}, {10, 10}}},
        {{5, 5, 5, 5}, {0, 0, 100, 100}, {{5, 95}, {0, 0}}},
        // A port away from the origin: measured from its own corner.
        {{110, 220, 210, 420}, {100, 200, 580, 920}, {{20, 370}, {200, 100}}},
    };
    for (const Case& c : cases) {
        const CGRect got = QDRectToGCRect(c.rect, c.frame);
        EXPECT_TRUE(CGRectEqualToRect(got, c.expected))
            << got.origin.x << "," << got.origin.y << " " << got.size.width << "x"
            << got.size.height;
    }
}

class Glue : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        images_ = PlatformLiveImageCount();
    }
    void TearDown() override {
        EXPECT_EQ(PlatformLiveImageCount(), images_);
        PortTest::TearDown();
    }
    int64_t images_ = 0;
};

TEST_F(Glue, AnOffscreenImageBecomesAnImageThatOutlivesIt) {
    Set(3, 2, kRed);
    CGImageRef image = GWorld2CGImage(gw_);
    ASSERT_NE(image, nullptr);
    int32_t wid = 0, hig = 0;
    GetImageDims(image, wid, hig);
    EXPECT_EQ(wid, 32);
    EXPECT_EQ(hig, 24);
    DisposeGWorld(gw_);
    gw_ = nullptr;
    MakePort(Rect{0, 0, 24, 32});
    // Padded rows of the offscreen image, packed rows in the image.
    const uint8_t* px = PlatformImagePixels(image);
    const size_t rb = CGImageGetBytesPerRow(image);
    EXPECT_EQ(rb, 32u * 4);
    EXPECT_EQ(px[2 * rb + 3 * 4 + 1], 255);
    EXPECT_EQ(px[2 * rb + 3 * 4 + 2], 0);
    EXPECT_EQ(px[2 * rb + 4 * 4 + 2], 120);

    // Back into a port at its own size: the same pixels.
    DrawCGImageInQDRect(gw_, image, Rect{0, 0, 24, 32}, 0.0f, true);
    EXPECT_EQ(At(3, 2), kRed);
    EXPECT_EQ(At(4, 2), kGround);
    CGImageRelease(image);
}

TEST_F(Glue, DrawCGImageInQDRectScalesTurnsAndClears) {
    // A 2 x 1 image: red, white.
    GWorldPtr src = nullptr;
    const Rect r{0, 0, 1, 2};
    ASSERT_EQ(NewGWorld(&src, 32, &r, nullptr, nullptr, 0), noErr);
    uint8_t* p = reinterpret_cast<uint8_t*>(GetPixBaseAddr(GetGWorldPixMap(src)));
    const uint8_t two[8] = {255, 255, 0, 0, 255, 255, 255, 255};
    std::memcpy(p, two, 8);
    CGImageRef image = GWorld2CGImage(src);
    DisposeGWorld(src);

    // Twice the size into (4, 2)-(8, 4): left half red, right half white.
    DrawCGImageInQDRect(gw_, image, Rect{2, 4, 4, 8}, 0.0f, false);
    EXPECT_EQ(At(4, 2), kRed);
    EXPECT_EQ(At(4, 3), kRed);
    EXPECT_EQ(At(7, 3), kWhite);
    EXPECT_EQ(At(8, 3), kGround);

    // A quarter turn about (12, 12) of a 4 x 2 rectangle: 2 wide, 4 high,
    // red at the bottom. Cleared first, the rectangle's turned area only.
    DrawCGImageInQDRect(gw_, image, Rect{11, 10, 13, 14}, float(M_PI / 2), true);
    SavePNG("glue_turned");
    EXPECT_EQ(At(11, 13), kRed);
    EXPECT_EQ(At(12, 13), kRed);
    EXPECT_EQ(At(11, 10), kWhite);
    EXPECT_EQ(At(12, 10), kWhite);
    EXPECT_EQ(At(11, 12), Argb(255, 255, 64, 64));  // three parts red, one white
    EXPECT_EQ(At(10, 11), kGround);                 // the rectangle's own corners are not touched
    EXPECT_EQ(At(13, 11), kGround);

    // A port away from the origin draws at the same place of itself.
    MakePort(Rect{100, 200, 124, 232});
    DrawCGImageInQDRect(gw_, image, Rect{102, 204, 104, 208}, 0.0f, false);
    EXPECT_EQ(At(204, 102), kRed);
    EXPECT_EQ(At(207, 103), kWhite);
    EXPECT_EQ(At(208, 103), kGround);
    EXPECT_EQ(At(203, 102), kGround);

    // Nothing at all for no image.
    MakePort(Rect{0, 0, 24, 32});
    DrawCGImageInQDRect(gw_, nullptr, Rect{0, 0, 24, 32}, 0.0f, true);
    EXPECT_EQ(At(0, 0), kGround);
    CGImageRelease(image);
}

TEST_F(Glue, RenderLineArtDropsTheRenderedImageAndRendersTheSource) {
    pluginDataRec config{};
    config.theRendered = GWorld2CGImage(gw_);
    RenderLineArt(&config);
    EXPECT_EQ(config.theRendered, nullptr);  // released: the live count says so

    // With a source image (the system never has one): a copy at its size.
    Set(1, 1, kRed);
    config.theOriginalImage = GWorld2CGImage(gw_);
    RenderLineArt(&config);
    ASSERT_NE(config.theRendered, nullptr);
    EXPECT_NE(config.theRendered, config.theOriginalImage);
    const size_t bytes =
        CGImageGetBytesPerRow(config.theRendered) * CGImageGetHeight(config.theRendered);
    EXPECT_EQ(std::memcmp(PlatformImagePixels(config.theRendered),
                          PlatformImagePixels(config.theOriginalImage), bytes),
              0);
    RenderLineArt(&config);  // again: the previous copy goes
    CGImageRelease(config.theRendered);
    CGImageRelease(config.theOriginalImage);
}

TEST(GlueFailures, MissingPointersEndTheProcessWithTheirLocation) {
    SetAlertPresenter(nullptr);  // the child prints the alert to standard error
    EXPECT_EXIT(RenderLineArt(nullptr), testing::ExitedWithCode(kExitToShellStatus),
                "Assertion failed in: nil config on RenderLineArt");
    CGImageRef image = nullptr;
    {
        const uint8_t px[4] = {255, 1, 2, 3};
        image = PlatformCreateImageFromPixels(px, 1, 1, 4);
    }
    EXPECT_EXIT(DrawRotatedImageInCGRect(nullptr, image, CGRectMake(0, 0, 1, 1), 0, false),
                testing::ExitedWithCode(kExitToShellStatus),
                "Assertion failed in: NIL context for DrawRotatedImageInQDRect");
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef ctx =
        CGBitmapContextCreate(nullptr, 2, 2, 8, 0, rgb, kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    EXPECT_EXIT(DrawRotatedImageInCGRect(ctx, nullptr, CGRectMake(0, 0, 1, 1), 0, false),
                testing::ExitedWithCode(kExitToShellStatus),
                "Assertion failed in: NIL Image for DrawRotatedImageInQDRect");
    EXPECT_EXIT(GWorld2CGImage(nullptr), testing::ExitedWithCode(kExitToShellStatus),
                "Assertion failed in: Failed to create s CGContext on GWorld2CGImage");
    CGContextRelease(ctx);
    CGImageRelease(image);
}

}  // namespace
