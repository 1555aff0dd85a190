// zordemo - recolours a generated test image (colour bars over a grey ramp)
// through the plug-in's effect core inside a rectangle and writes it as a
// PNG, the untouched image on the left, the recoloured one on the right.
#include <cstdio>
#include <cstring>
#include <string>

#include "effect/DataHandling.h"
#include "effect/callpixelfx.h"
#include "platform/PNGFile.h"
#include "platform/QuickDraw.h"

namespace {

// The sheet is twice kWidth wide and its Rect holds int16_t, so kWidth must stay at 16383 or less;
// now the double is 1440.
constexpr int16_t kWidth = 720, kHeight = 480;

// Writes straight into the pixel memory, so gw must be 32 bits deep and at least kWidth by
// kHeight; the bytes of a pixel run alpha, red, green, blue.
void paintTestImage(GWorldPtr gw) {
    static const uint8_t bars[7][3] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                                       {192, 0, 192},   {192, 0, 0},   {0, 0, 192}};
    PixMapHandle pm = GetGWorldPixMap(gw);
    for (int v = 0; v < kHeight; ++v) {
        // Each row starts from the row bytes, not from kWidth * 4, as rows may be padded.
        auto* p = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm)) + v * GetPixRowBytes(pm);
        for (int h = 0; h < kWidth; ++h, p += 4) {
            p[0] = 255;
            // Rows 0 to 319 hold the bars, 320 to 479 the ramp.
            if (v < kHeight * 2 / 3) {
                // Integer division picks the bar: column 102 gives 0, 103 gives 1, and the last,
                // 719, gives 6, so the index stays inside the table.
                const uint8_t* bar = bars[h * 7 / kWidth];
                p[1] = bar[0], p[2] = bar[1], p[3] = bar[2];
            } else {
                // Dividing by kWidth - 1 lets the last column reach full white, 255.
                const auto grey = uint8_t(h * 255 / (kWidth - 1));
                p[1] = p[2] = p[3] = grey;
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: zordemo OUTPUT.png\n"
                     "Recolours a generated %dx%d test image inside the centre rectangle\n"
                     "(sliders 80, 20, 65) and writes original and result side by side.\n",
                     kWidth, kHeight);
        return argc == 2 ? 0 : 2;
    }
    // A Rect runs top, left, bottom, right, so height comes before width.
    const Rect frame{0, 0, kHeight, kWidth};
    const Rect both{0, 0, kHeight, int16_t(kWidth * 2)};
    GWorldPtr source = nullptr, result = nullptr, sheet = nullptr;
    if (NewGWorld(&source, 32, &frame, nullptr, nullptr, 0) != noErr ||
        NewGWorld(&result, 32, &frame, nullptr, nullptr, 0) != noErr ||
        NewGWorld(&sheet, 32, &both, nullptr, nullptr, 0) != noErr) {
        std::fprintf(stderr, "zordemo: out of memory\n");
        return 1;
    }
    paintTestImage(source);

    pluginDataRec config{};
    // The defaults go in first; set earlier, the sliders and rectangle below could be overwritten.
    ResetConfig(&config, true);
    config.sliders[1] = 80;
    config.sliders[2] = 20;
    config.sliders[3] = 65;
    // Left, right, top, bottom as fractions: columns 180 to 540 and rows 120 to 360, which takes
    // in both bars and ramp.
    config.startRel = relRect{0.25, 0.75, 0.25, 0.75};
    DoPixelEffect(source, result, &config, 0, 1);

    // The same size as frame, so the copy is not scaled.
    const Rect right{0, kWidth, kHeight, int16_t(kWidth * 2)};
    CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(sheet), &frame, &frame,
             srcCopy, nullptr);
    CopyBits(GetPortBitMapForCopyBits(result), GetPortBitMapForCopyBits(sheet), &frame, &right,
             srcCopy, nullptr);
    std::string error;
    if (!PlatformWritePortPNG(argv[1], sheet, &error)) {
        std::fprintf(stderr, "zordemo: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "Wrote %s: the test image (left) and the same image recoloured inside the\n"
        "centre rectangle with sliders 80, 20, 65 (right).\n",
        argv[1]);
    DisposeGWorld(source);
    DisposeGWorld(result);
    DisposeGWorld(sheet);
    return 0;
}
