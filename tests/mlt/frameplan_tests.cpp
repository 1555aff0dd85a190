// The MLT filter's plan for a frame: the rectangle in the editors' forms on
// frames of the profile's size and smaller previews, the fade and strength
// against the bundle's fade, and the tables on RGBA pixels against the
// plug-in's own pixel order.
#include "frameplan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effect/DataHandling.h"
#include "effect/fadeblend.h"
#include "effect/relrects.h"

namespace {

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(MltFramePlan, RectanglesInPercentAndPixelsLandWhereTheEditorsDrawThem) {
    struct Case {
        EditorRect rect;
        int frameWidth, frameHeight;
        Rect expected;
    };
    const Case cases[] = {
        // Percent goes through the plug-in's own conversion.
        {{0.25, 0.25, 0.5, 0.5, true}, 320, 240, Rect{60, 80, 180, 240}},
        {{0.25, 0.25, 0.5, 0.5, true}, 1920, 1080, Rect{270, 480, 810, 1440}},
        {{1.0 / 3, 0, 1.0 / 3, 1, true}, 100, 10, Rect{0, 33, 10, 66}},
        // Pixels of the profile's frame, as Kdenlive and Shotcut save them.
        {{10, 20, 300, 200, false}, 320, 240, Rect{20, 10, 220, 310}},
        {{1, 1, 47, 47, false}, 320, 240, Rect{1, 1, 48, 48}},
        // A half-size preview: the same place, truncated.
        {{11, 21, 300, 200, false}, 160, 120, Rect{10, 5, 110, 155}},
        // Past the frame stays past it; the pixel loop clips it.
        {{-100, -50, 1000, 1000, false}, 320, 240, Rect{-50, -100, 950, 900}},
    };
    for (const Case& c : cases) {
        const Rect got = EffectRectOnFrame(c.rect, 320, 240, c.frameWidth, c.frameHeight);
        EXPECT_TRUE(SameRect(got, c.expected))
            << c.rect.x << " " << c.rect.y << " " << c.rect.w << " " << c.rect.h << " on "
            << c.frameWidth << "x" << c.frameHeight << ": " << got.left << "," << got.top << ","
            << got.right << "," << got.bottom;
    }
    // The saved settings' fractions give Rel2Rect's rectangle exactly.
    relRect saved{0.1, 0.7, 0.3, 0.9};  // left, right, top, bottom
    const Rect frame{0, 0, 333, 777};
    const Rect expected = Rel2Rect(saved, frame);
    EXPECT_TRUE(SameRect(EffectRectOnFrame({saved.left, saved.top, saved.right - saved.left,
                                            saved.bottom - saved.top, true},
                                           777, 333, 777, 333),
                         expected));
}

TEST(MltFramePlan, FadesAreTheBundlesAndStrengthScalesThem) {
    // With full strength every frame gets the bundle's weight.
    for (const auto [fadeIn, fadeOut, length] : {std::array{30, 30, 90}, std::array{50, 50, 60},
                                                 std::array{0, 25, 25}, std::array{7, 0, 100}}) {
        int32_t in = fadeIn, out = fadeOut;
        ClampFadeFrames(in, out, length);
        for (int position = 0; position < length; ++position) {
            FrameLook look;
            look.fadeInFrames = fadeIn;
            look.fadeOutFrames = fadeOut;
            ASSERT_EQ(EffectOpacity(look, position, length), FadeOpacity(in, out, position, length))
                << fadeIn << "/" << fadeOut << " of " << length << " at " << position;
        }
    }
    FrameLook half;
    half.amount = 0.5;
    EXPECT_EQ(EffectOpacity(half, 40, 100), 127);  // 255 x (1 - 0.5), truncated
    half.fadeInFrames = 10;
    EXPECT_EQ(EffectOpacity(half, 5, 100), FadeOpacityForPercent(0.25));
    FrameLook none;
    none.amount = 0;
    EXPECT_EQ(EffectOpacity(none, 40, 100), 255);
    // Out of range and not a number: held to 0..1, NaN is full strength.
    none.amount = -3;
    EXPECT_EQ(EffectOpacity(none, 40, 100), 255);
    none.amount = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(EffectOpacity(none, 40, 100), cNoBlend);
    none.amount = 7;
    EXPECT_EQ(EffectOpacity(none, 40, 100), cNoBlend);
}

TEST(MltFramePlan, RGBATablesPutEachFactorOnItsOwnChannel) {
    pluginDataRec config{};
    ResetConfig(&config, true);
    config.sliders[1] = SliderFromFraction(0.8);
    config.sliders[2] = SliderFromFraction(0.3);
    config.sliders[3] = SliderFromFraction(0.7);
    EXPECT_EQ(config.sliders[1], 80);
    CMYTables rgba, argb;
    BuildRGBATables(config, rgba);
    BuildCMYTables(SliderFactorPercent(config, 1), SliderFactorPercent(config, 2),
                   SliderFactorPercent(config, 3), argb);
    // An RGBA pixel through the blue-first loop, against the plug-in's ARGB.
    uint8_t in[4] = {200, 100, 30, 255}, out[4];
    PixelCMYRows(in, 4, out, 4, 1, 1, Rect{0, 0, 1, 1}, rgba, true, kPixelOrderBGRA);
    uint8_t inARGB[4] = {255, 200, 100, 30}, outARGB[4];
    PixelCMYRows(inARGB, 4, outARGB, 4, 1, 1, Rect{0, 0, 1, 1}, argb, true, kPixelOrderARGB);
    EXPECT_EQ(out[0], outARGB[1]);
    EXPECT_EQ(out[1], outARGB[2]);
    EXPECT_EQ(out[2], outARGB[3]);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(SliderFromFraction(std::numeric_limits<double>::quiet_NaN()), 50);
}

}  // namespace
