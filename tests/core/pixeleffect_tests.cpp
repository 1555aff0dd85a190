// The CMY pixel effect: the fast table path against the literal per-pixel
// rule, the rule's own cases, and the rectangle and image edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PixelCMYReference.h"
#include "effect/DataHandling.h"
#include "effect/callpixelfx.h"
#include "effect/pixeleffect.h"
#include "platform/QuickDraw.h"

namespace {

struct Image {
    explicit Image(int16_t width, int16_t height, int16_t top = 0, int16_t left = 0) {
        const Rect bounds{top, left, int16_t(top + height), int16_t(left + width)};
        EXPECT_EQ(NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0), noErr);
    }
    ~Image() { DisposeGWorld(gw); }
    uint8_t* pixel(int h, int v) const {
        PixMapHandle pm = GetGWorldPixMap(gw);
        return reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm)) + v * GetPixRowBytes(pm) + h * 4;
    }
    int width() const {
        Rect b;
        GetPortBounds(gw, &b);
        return b.right - b.left;
    }
    int height() const {
        Rect b;
        GetPortBounds(gw, &b);
        return b.bottom - b.top;
    }
    void fill(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
        for (int v = 0; v < height(); ++v)
            for (int h = 0; h < width(); ++h) {
                uint8_t* p = pixel(h, v);
                p[0] = a, p[1] = r, p[2] = g, p[3] = b;
            }
    }
    void pattern(int seed) {
        for (int v = 0; v < height(); ++v)
            for (int h = 0; h < width(); ++h) {
                uint8_t* p = pixel(h, v);
                p[0] = uint8_t(h + seed), p[1] = uint8_t(h * 3 + v), p[2] = uint8_t(v * 7 + seed),
                p[3] = uint8_t(h ^ v);
            }
    }
    // Every pixel byte, padding excluded.
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        for (int v = 0; v < height(); ++v)
            out.insert(out.end(), pixel(0, v), pixel(0, v) + width() * 4);
        return out;
    }
    GWorldPtr gw = nullptr;
};

pluginDataRec configWithSliders(int16_t s1, int16_t s2, int16_t s3) {
    pluginDataRec config{};
    ResetConfig(&config, true);
    config.sliders[1] = s1;
    config.sliders[2] = s2;
    config.sliders[3] = s3;
    return config;
}

constexpr Rect kWhole{0, 0, 32767, 32767};

}  // namespace

// Every slider value and every byte, on every path this processor runs:
// the tables and the row loops give what the literal per-pixel rule gives.
// A row of 256 pixels carries every byte in each channel (and in reverse,
// so channels differ); 45 more pixels leave a tail after every vector
// width, and the rectangle starting at column 1 puts the vector loads off
// their alignment.
TEST(PixelEffect, EveryPathMatchesThePerPixelRuleForEverySliderValueAndByte) {
    const EffectPath before = CurrentEffectPath();
    std::vector<EffectPath> paths;
    std::string skipped;
    for (int p = 0; p < kEffectPathCount; ++p) {
        if (EffectPathSupported(EffectPath(p)))
            paths.push_back(EffectPath(p));
        else
            skipped += std::string(" ") + EffectPathName(EffectPath(p));
    }
    if (!skipped.empty())
        std::printf("[ SKIPPED  ] paths this processor does not run:%s\n", skipped.c_str());
    RecordProperty("skipped_paths", skipped);

    constexpr int16_t kWidth = 1 + 256 + 45;
    const Rect active{0, 1, 2, kWidth};
    Image source(kWidth, 2), fast(kWidth, 2), literal(kWidth, 2);
    for (int v = 0; v < 2; ++v)
        for (int i = 0; i < kWidth; ++i) {
            const int b = (i - 1) & 255;
            uint8_t* p = source.pixel(i, v);
            p[0] = uint8_t(b + v), p[1] = uint8_t(b), p[2] = uint8_t(255 - b),
            p[3] = uint8_t(b * 37 + v);
        }
    int mismatches = 0;
    for (int value = -32768; value <= 32767 && mismatches < 5; ++value) {
        const auto v = int16_t(value);
        PixelCMYReference(source.gw, literal.gw, active, int16_t(v + 50), int16_t(v * 2),
                          int16_t(v * 2), true);
        pluginDataRec config = configWithSliders(v, v, v);
        for (EffectPath path : paths) {
            ASSERT_TRUE(UseEffectPath(path));
            ThePixelEffect(source.gw, fast.gw, active, &config);
            if (fast.bytes() != literal.bytes()) {
                ++mismatches;
                ADD_FAILURE() << EffectPathName(path) << ", slider value " << value;
            }
        }
    }
    UseEffectPath(before);
}

// Streamed (forced here on a small image), every path writes the bytes of
// the literal rule: the rectangle's left edge at each pixel of a 64-byte
// line puts the first aligned store at every offset, and widths that end at
// every pixel of a vector leave every tail. Bytes beside the rectangle keep
// what the copy gave them.
TEST(PixelEffect, StreamedRowsMatchTheRuleOnEveryPathAndAlignment) {
    const EffectPath before = CurrentEffectPath();
    const size_t streamBytes = SetEffectStreamBytes(0);
    constexpr int16_t kWidth = 16 + 256 + 17, kHeight = 17;
    Image source(kWidth, kHeight), fast(kWidth, kHeight), literal(kWidth, kHeight);
    source.pattern(3);
    pluginDataRec config = configWithSliders(-20, 40, 90);
    for (int p = 0; p < kEffectPathCount; ++p) {
        if (!UseEffectPath(EffectPath(p))) continue;
        for (int16_t left = 0; left < 16; ++left) {
            const Rect active{1, left, int16_t(kHeight - 1), int16_t(kWidth - left)};
            fast.fill(1, 2, 3, 4);
            ThePixelEffect(source.gw, fast.gw, active, &config);
            PixelCMYReference(source.gw, literal.gw, active, 30, 80, 180, true);
            ASSERT_EQ(fast.bytes(), literal.bytes())
                << EffectPathName(EffectPath(p)) << ", left edge " << left;
        }
    }
    SetEffectStreamBytes(streamBytes);
    UseEffectPath(before);
}

// The row loops on bare pixels, as the filter modules hand them over: on
// every path, ordinary and streamed, the rectangle starting at each pixel of
// a 32-byte vector and ending at each pixel of the next 32 (the row's end),
// with source and destination at every byte offset (a frame 3 bytes off
// alignment): the rule's bytes inside, the source's before, nothing written
// past the row.
TEST(PixelEffect, RowLoopsMatchTheRuleAtEveryStartTailAndByteOffset) {
    const EffectPath before = CurrentEffectPath();
    constexpr int16_t kWidth = 8 + 64 + 40;
    Image source(kWidth, 1), literal(kWidth, 1);
    source.pattern(5);
    PixelCMYReference(source.gw, literal.gw, kWhole, 30, 80, 180, true);
    const std::vector<uint8_t> in = source.bytes(), rule = literal.bytes();
    CMYTables tables;
    BuildCMYTables(30, 80, 180, tables);
    constexpr uint8_t kUntouched = 0xA5;
    std::vector<uint8_t> from(in.size() + 4), to(in.size() + 4);
    for (int p = 0; p < kEffectPathCount; ++p) {
        if (!UseEffectPath(EffectPath(p))) continue;
        for (const size_t streamBytes : {SIZE_MAX, size_t(0)}) {
            const size_t streamBefore = SetEffectStreamBytes(streamBytes);
            for (int16_t left = 0; left < 8; ++left)
                for (int16_t right = int16_t(left + 64); right <= left + 96; ++right)
                    for (int offset = 0; offset < 4; ++offset) {
                        std::memcpy(from.data() + offset, in.data(), in.size());
                        std::fill(to.begin(), to.end(), kUntouched);
                        const int at = 3 - offset;
                        PixelCMYRows(from.data() + offset, 0, to.data() + at, 0, 1, right,
                                     Rect{0, left, 1, right}, tables, true);
                        std::vector<uint8_t> expected(to.size(), kUntouched);
                        std::copy(in.begin(), in.begin() + left * 4, expected.begin() + at);
                        std::copy(rule.begin() + left * 4, rule.begin() + right * 4,
                                  expected.begin() + at + left * 4);
                        ASSERT_EQ(to, expected) << EffectPathName(EffectPath(p)) << ", columns "
                                                << left << " to " << right << ", offset " << offset
                                                << ", streamed " << (streamBytes == 0);
                    }
            SetEffectStreamBytes(streamBefore);
        }
    }
    UseEffectPath(before);
}

// The choice of path: the portable one always runs, one the processor
// lacks is refused and changes nothing.
TEST(PixelEffect, PathsThatCannotRunAreRefused) {
    const EffectPath before = CurrentEffectPath();
    EXPECT_TRUE(EffectPathSupported(kEffectPathPortable));
    EXPECT_FALSE(UseEffectPath(kEffectPathCount));
    EXPECT_EQ(CurrentEffectPath(), before);
    EXPECT_STREQ(EffectPathName(kEffectPathAVX512VBMI), "avx512vbmi");
}

TEST(PixelEffect, ChannelRuleCases) {
    struct Case {
        int16_t s1, s2, s3;
        uint8_t in[3];
        uint8_t out[3];
    } cases[] = {
        {50, 50, 50, {0, 128, 255}, {0, 128, 255}},  // defaults: identity
        {100, 50, 50, {200, 7, 7}, {172, 7, 7}},     // cyan factor 1.5
        {50, 0, 50, {9, 0, 9}, {9, 255, 9}},         // magenta factor 0
        {50, 50, 0, {9, 9, 100}, {9, 9, 255}},       // yellow factor 0
        {50, 50, 100, {9, 9, 0}, {9, 9, 0}},         // twice 65535 clamps
        {50, 50, 100, {9, 9, 255}, {9, 9, 254}},     // 255 * 256 leaves 255
        {0, 50, 50, {100, 9, 9}, {178, 9, 9}},       // cyan factor 0.5
        {0, 50, 50, {200, 9, 9}, {228, 9, 9}},
        {-60, -1, -1, {200, 200, 200}, {0, 0, 0}},  // negative factors
    };
    Image source(2, 1), dest(2, 1);
    for (const Case& c : cases) {
        source.fill(77, c.in[0], c.in[1], c.in[2]);
        pluginDataRec config = configWithSliders(c.s1, c.s2, c.s3);
        ThePixelEffect(source.gw, dest.gw, kWhole, &config);
        const uint8_t* p = dest.pixel(1, 0);
        SCOPED_TRACE(testing::Message() << c.s1 << "," << c.s2 << "," << c.s3);
        EXPECT_EQ(p[0], 77);  // alpha kept
        EXPECT_EQ(p[1], c.out[0]);
        EXPECT_EQ(p[2], c.out[1]);
        EXPECT_EQ(p[3], c.out[2]);
    }
    // Cyan factor 0.5 on a red byte of 0 and of 255.
    const double half[3] = {0.5, 1, 1};
    uint8_t in[3] = {0, 0, 0}, out[3];
    RecolourChannelBytes(in, half, out);
    EXPECT_EQ(out[0], 128);
    in[0] = 255;
    RecolourChannelBytes(in, half, out);
    EXPECT_EQ(out[0], 255);
}

// Inside the half-open rectangle recoloured, outside copied, on images whose
// rows are padded (row bytes beyond width x 4).
TEST(PixelEffect, RecoloursInsideTheRectangleAndCopiesTheRest) {
    Image source(40, 30), dest(40, 30);
    ASSERT_GT(GetPixRowBytes(GetGWorldPixMap(source.gw)), 40 * 4);
    source.pattern(3);
    dest.fill(1, 2, 3, 4);
    pluginDataRec config = configWithSliders(100, 0, 100);
    const Rect active{10, 10, 20, 20};
    ThePixelEffect(source.gw, dest.gw, active, &config);
    Image expected(40, 30);
    PixelCMYReference(source.gw, expected.gw, active, 150, 0, 200, true);
    EXPECT_EQ(dest.bytes(), expected.bytes());
    // The corners of the rectangle: (10,10) recoloured, row 20 and column 20 copied.
    EXPECT_NE(std::memcmp(dest.pixel(10, 10), source.pixel(10, 10), 4), 0);
    EXPECT_EQ(std::memcmp(dest.pixel(20, 15), source.pixel(20, 15), 4), 0);
    EXPECT_EQ(std::memcmp(dest.pixel(15, 20), source.pixel(15, 20), 4), 0);
}

// A frame large enough that its copied part is streamed past the caches:
// copies that start off a 16-byte boundary and end off a 64-byte one still
// give every byte.
TEST(PixelEffect, ALargeFrameCopiesEveryByteAroundTheRectangle) {
    Image source(1283, 1001), dest(1283, 1001), expected(1283, 1001);
    source.pattern(5);
    dest.fill(9, 9, 9, 9);
    pluginDataRec config = configWithSliders(30, 70, 100);
    const Rect active{101, 37, 803, 1001};
    ThePixelEffect(source.gw, dest.gw, active, &config);
    PixelCMYReference(source.gw, expected.gw, active, 80, 140, 200, true);
    EXPECT_EQ(dest.bytes(), expected.bytes());
}

TEST(PixelEffect, RectangleEdgeCases) {
    const Rect rects[] = {
        {-5, -5, 8, 50},         // reaches outside: only the part inside
        {10, 10, 10, 20},        // empty
        {20, 20, 10, 10},        // inverted
        {-100, -100, -50, -50},  // wholly outside
    };
    Image source(40, 30), dest(40, 30), expected(40, 30);
    source.pattern(9);
    pluginDataRec config = configWithSliders(0, 0, 0);
    for (const Rect& r : rects) {
        SCOPED_TRACE(testing::Message()
                     << r.top << "," << r.left << "," << r.bottom << "," << r.right);
        ThePixelEffect(source.gw, dest.gw, r, &config);
        PixelCMYReference(source.gw, expected.gw, r, 50, 0, 0, true);
        EXPECT_EQ(dest.bytes(), expected.bytes());
    }
}

TEST(PixelEffect, MismatchedDestinationIsLeftAloneAndNilDestinationWorksInPlace) {
    Image source(40, 30), other(41, 30);
    source.pattern(1);
    other.fill(5, 6, 7, 8);
    const std::vector<uint8_t> before = other.bytes();
    PixelCMY(source.gw, other.gw, kWhole, 0, 0, 0, true);
    EXPECT_EQ(other.bytes(), before);

    Image copy(40, 30);
    PixelCMYReference(source.gw, copy.gw, kWhole, 150, 100, 100, true);
    PixelCMY(source.gw, nullptr, kWhole, 150, 100, 100, true);
    EXPECT_EQ(source.bytes(), copy.bytes());

    PixelCMY(nullptr, nullptr, kWhole, 0, 0, 0, true);  // nothing to do, no crash
}

TEST(PixelEffect, PixelStatesAreRestored) {
    Image source(4, 4), dest(4, 4);
    EXPECT_EQ(GetPixelsState(GetGWorldPixMap(source.gw)) & pixelsLocked, 0u);
    PixelCMY(source.gw, dest.gw, kWhole, 50, 100, 100, true);
    EXPECT_EQ(GetPixelsState(GetGWorldPixMap(source.gw)) & pixelsLocked, 0u);
    EXPECT_EQ(GetPixelsState(GetGWorldPixMap(dest.gw)) & pixelsLocked, 0u);
}

// An image whose bounds do not start at the origin has fewer rows than the
// loop's count: the effect stays inside it.
TEST(PixelEffect, ImagesNotAtTheOriginAreNotOverrun) {
    Image source(40, 30, 10, 0), dest(40, 30, 10, 0);
    source.pattern(2);
    PixelCMY(source.gw, dest.gw, kWhole, 100, 100, 100, true);  // ASan sees an overrun
    EXPECT_EQ(dest.bytes(), source.bytes());
}

TEST(PixelEffect, DoPixelEffectUsesTheConfigurationsRectangleOnTheTargetsBounds) {
    Image source(720, 480), dest(720, 480), expected(720, 480);
    source.pattern(4);
    pluginDataRec config = configWithSliders(80, 50, 50);
    config.startRel = relRect{0.25, 0.75, 0.25, 0.75};
    DoPixelEffect(source.gw, dest.gw, &config, 3, 100);
    PixelCMYReference(source.gw, expected.gw, Rect{120, 180, 360, 540}, 130, 100, 100, true);
    EXPECT_EQ(dest.bytes(), expected.bytes());
}

TEST(PixelEffect, CallPixelEffectTakesTheConfigurationItIsGiven) {
    Image source(64, 48), dest(64, 48), expected(64, 48);
    source.pattern(5);
    pluginDataRec config = configWithSliders(50, 10, 90);
    config.startRel = relRect{0.5, 1.0, 0.0, 0.5};
    CallPixelEffect(source.gw, dest.gw, &config, 2, 9);
    PixelCMYReference(source.gw, expected.gw, Rect{0, 32, 24, 64}, 100, 20, 180, true);
    EXPECT_EQ(dest.bytes(), expected.bytes());
}
