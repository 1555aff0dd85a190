// draw_fixture.h - an offscreen image made the current port, and reading
// its pixels back, for the drawing and image tests.
#ifndef ZOR_TESTS_DRAW_FIXTURE_H
#define ZOR_TESTS_DRAW_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/PNGFile.h"
#include "platform/QuickDraw.h"

// Pixels as 0xAARRGGBB, whatever the byte order of the machine.
constexpr uint32_t Argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
constexpr uint32_t kBlack = Argb(255, 0, 0, 0);
constexpr uint32_t kWhite = Argb(255, 255, 255, 255);
constexpr uint32_t kRed = Argb(255, 255, 0, 0);
constexpr uint32_t kGround = Argb(255, 10, 120, 40);  // what the port is filled with first

constexpr RGBColor kBlackRGB{0, 0, 0};
constexpr RGBColor kWhiteRGB{65535, 65535, 65535};
constexpr RGBColor kRedRGB{65535, 0, 0};

class PortTest : public testing::Test {
protected:
    // A port of the given bounds, filled with kGround, made current.
    void MakePort(const Rect& bounds) {
        if (gw_) DisposeGWorld(gw_);
        ASSERT_EQ(NewGWorld(&gw_, 32, &bounds, nullptr, nullptr, 0), noErr);
        bounds_ = bounds;
        for (int v = bounds.top; v < bounds.bottom; ++v)
            for (int h = bounds.left; h < bounds.right; ++h) Set(h, v, kGround);
        SetGWorld(gw_, nullptr);
    }
    void SetUp() override {
        GetGWorld(&savedPort_, &savedDevice_);
        MakePort(Rect{0, 0, 24, 32});
    }
    void TearDown() override {
        SetGWorld(savedPort_, savedDevice_);
        DisposeGWorld(gw_);
    }

    uint8_t* Addr(int h, int v) const {
        PixMapHandle pm = GetGWorldPixMap(gw_);
        return reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm)) +
               (v - bounds_.top) * intptr_t(GetPixRowBytes(pm)) + (h - bounds_.left) * 4;
    }
    uint32_t At(int h, int v) const {
        const uint8_t* p = Addr(h, v);
        return Argb(p[0], p[1], p[2], p[3]);
    }
    void Set(int h, int v, uint32_t argb) {
        uint8_t* p = Addr(h, v);
        p[0] = uint8_t(argb >> 24);
        p[1] = uint8_t(argb >> 16);
        p[2] = uint8_t(argb >> 8);
        p[3] = uint8_t(argb);
    }
    // Saved for a person to look at when ZOR_DRAW_PNG_DIR is set.
    void SavePNG(const std::string& name) const {
        if (const char* dir = std::getenv("ZOR_DRAW_PNG_DIR"))
            PlatformWritePortPNG(std::string(dir) + "/" + name + ".png", gw_);
    }

    GWorldPtr gw_ = nullptr;
    Rect bounds_{};
    CGrafPtr savedPort_ = nullptr;
    GDHandle savedDevice_ = nullptr;
};

#endif
