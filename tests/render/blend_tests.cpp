// The host's Blit (BlendPixels): the blend law for every source byte,
// destination byte and opacity, and the geometry of same-size and scaled
// blends against the law written out pixel by pixel, whole or in row bands
// on the host's threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "PixelBlendReference.h"
#include "pixel_blend.h"
#include "row_bands.h"

namespace {

struct Image {
    explicit Image(Rect bounds) {
        EXPECT_EQ(NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0), noErr);
    }
    ~Image() { DisposeGWorld(gw); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    PixMapHandle pm() const { return GetGWorldPixMap(gw); }
    Rect bounds() const {
        Rect b;
        GetPortBounds(gw, &b);
        return b;
    }
    uint8_t* row(int v) const {
        return reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm())) +
               intptr_t(v) * GetPixRowBytes(pm());
    }
    int width() const { return bounds().right - bounds().left; }
    int height() const { return bounds().bottom - bounds().top; }
    void pattern(int seed) {
        for (int v = 0; v < height(); ++v)
            for (int i = 0; i < width() * 4; ++i)
                row(v)[i] = uint8_t(i * 13 + v * 7 + seed * 31 + (i * v) % 11);
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        for (int v = 0; v < height(); ++v) out.insert(out.end(), row(v), row(v) + width() * 4);
        return out;
    }
    GWorldPtr gw = nullptr;
};

}  // namespace

// Source bytes along a row, destination bytes down the columns: all 65536
// pairs, for every opacity, give the law's byte.
TEST(Blend, EveryByteAndOpacityFollowsTheLaw) {
    const Rect bounds{0, 0, 256, 64};  // 64 pixels of 4 bytes: 256 bytes a row
    Image source(bounds), dest(bounds);
    for (int v = 0; v < 256; ++v)
        for (int i = 0; i < 256; ++i) source.row(v)[i] = uint8_t(i);
    for (int opacity = 0; opacity <= 255; ++opacity) {
        for (int v = 0; v < 256; ++v) std::memset(dest.row(v), v, 256);
        BlendPixels(source.pm(), dest.pm(), bounds, bounds, opacity);
        for (int v = 0; v < 256; ++v)
            for (int i = 0; i < 256; ++i) {
                const auto law = uint8_t(std::lround((i * opacity + v * (255 - opacity)) / 255.0));
                ASSERT_EQ(dest.row(v)[i], law) << "s " << i << " d " << v << " opacity " << opacity;
            }
    }
}

TEST(Blend, RectanglesAndScalingMatchTheLawPixelByPixel) {
    struct Case {
        const char* what;
        Rect sourceBounds, destBounds, srcRect, dstRect;
        int opacity;
    };
    const Rect s37{0, 0, 23, 37}, d37{0, 0, 23, 37};
    const Case cases[] = {
        {"same size, odd width", s37, d37, s37, d37, 100},
        {"opacity 0 keeps the destination", s37, d37, s37, d37, 0},
        {"opacity 255 shows the source", s37, d37, s37, d37, 255},
        {"opacity above 255 is held to 255", s37, d37, s37, d37, 300},
        {"opacity below 0 is held to 0", s37, d37, s37, d37, -4},
        {"into a part of a larger image", s37, {0, 0, 40, 64}, s37, {5, 9, 28, 46}, 77},
        {"reaching past the destination", s37, d37, s37, {-3, 20, 20, 57}, 128},
        {"reaching past the source", s37, d37, {-4, -6, 19, 31}, d37, 200},
        {"source bounds off the origin", {10, 20, 33, 57}, d37, {10, 20, 33, 57}, d37, 90},
        {"rows scaled only", s37, {0, 0, 50, 37}, s37, {0, 0, 50, 37}, 60},
        {"enlarged", s37, {0, 0, 70, 90}, s37, {0, 0, 70, 90}, 140},
        {"reduced", {0, 0, 70, 90}, d37, {0, 0, 70, 90}, d37, 33},
        {"enlarged from a part reaching past the source",
         s37,
         {0, 0, 70, 90},
         {-5, 30, 12, 45},
         {2, 3, 66, 80},
         210},
        {"empty source rectangle", s37, d37, {5, 5, 5, 20}, d37, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image source(c.sourceBounds), dest(c.destBounds), expected(c.destBounds);
        source.pattern(1);
        dest.pattern(2);
        expected.pattern(2);
        BlendPixels(source.pm(), dest.pm(), c.srcRect, c.dstRect, c.opacity);
        BlendPixelsReference(source.pm(), expected.pm(), c.srcRect, c.dstRect, c.opacity);
        EXPECT_EQ(dest.bytes(), expected.bytes());
    }
}

// Frames large enough to be shared out over threads give the bytes of the
// law, whether the rows map one to one, are scaled, or reach past an image.
TEST(Blend, RowBandsOnThreadsGiveTheWholeBlend) {
    struct Case {
        const char* what;
        Rect sourceBounds, destBounds, srcRect, dstRect;
    };
    const Rect hd{0, 0, 541, 960};
    const Case cases[] = {
        {"same size", hd, hd, hd, hd},
        {"enlarged from a smaller frame", {0, 0, 271, 480}, hd, {0, 0, 271, 480}, hd},
        {"reaching past the destination", hd, hd, hd, {-37, 11, 600, 971}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image source(c.sourceBounds), dest(c.destBounds), expected(c.destBounds);
        source.pattern(3);
        dest.pattern(4);
        expected.pattern(4);
        const Rect& to = c.dstRect;
        std::atomic<int> bands{0};
        ForRowBands(to.top, to.bottom, size_t(to.right - to.left) * size_t(to.bottom - to.top) * 4,
                    [&](int top, int bottom) {
                        BlendPixels(source.pm(), dest.pm(), c.srcRect, to, 150, top, bottom);
                        ++bands;
                    });
        BlendPixelsReference(source.pm(), expected.pm(), c.srcRect, to, 150);
        EXPECT_EQ(dest.bytes(), expected.bytes());
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(bands.load(), 1) << "a frame this size is shared out";
        }
    }
}

// Band threads asked by two callers at once: the one that finds them busy
// with the other's image does its own rows at once, each row once, rather
// than wait for the other image to be done.
TEST(RowBands, ACallerFindingTheThreadsBusyDoesItsRowsItself) {
    constexpr size_t kLarge = size_t(8) << 20;
    RowBands bands("test-bands");
    std::atomic<bool> release{false}, holding{false};
    std::thread first([&] {
        bands.Run(0, 64, kLarge, [&](int, int) {
            holding = true;
            while (!release) std::this_thread::yield();
        });
    });
    while (!holding) std::this_thread::yield();
    std::vector<std::atomic<int>> seen(100);
    auto second = std::async(std::launch::async, [&] {
        bands.Run(0, 100, kLarge, [&](int top, int bottom) {
            for (int y = top; y < bottom; ++y) ++seen[size_t(y)];
        });
    });
    const bool done = second.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release = true;
    first.join();
    second.wait();
    EXPECT_TRUE(done) << "the second caller waited for the first one's image";
    for (int y = 0; y < 100; ++y) EXPECT_EQ(seen[size_t(y)].load(), 1) << "row " << y;
}
