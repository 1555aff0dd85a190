// default_clip.cpp - the clip hyhost renders when it is given none: 720 x 480
// at 29.97 frames per second, five seconds of colour bars with shapes moving
// over them and a tone that steps up each second, so that the effect and its
// fades show on a clip everyone has.
#include <cmath>
#include <cstring>

#include "frame_source.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 480;
constexpr int kFrames = 150;

struct RGB {
    uint8_t r, g, b;
};

// The seven bars, then a strip of complements and a grey ramp below them.
constexpr RGB kBars[7] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                          {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};

// Where the moving shapes are in a frame: a white disc travels left to right
// and back, a dark square falls.
struct Shapes {
    double discX, discY;
    int squareX, squareY;
};

Shapes shapesAt(int64_t frame) {
    const double t = double(frame) / kFrames;
    return Shapes{60 + (kWidth - 120) * (0.5 - 0.5 * std::cos(2 * M_PI * t)), kHeight * 0.35,
                  kWidth * 3 / 4, int(frame * 3) % kHeight};
}

RGB pixelAt(int x, int y, const Shapes& shapes) {
    const int barsBottom = kHeight * 2 / 3;
    const int stripBottom = kHeight * 3 / 4;
    RGB c;
    if (y < barsBottom) {
        c = kBars[x * 7 / kWidth];
    } else if (y < stripBottom) {
        const RGB& b = kBars[6 - x * 7 / kWidth];
        c = {uint8_t(b.r ? 0 : 191), uint8_t(b.g ? 0 : 191), uint8_t(b.b ? 0 : 191)};
    } else {
        const auto grey = uint8_t(x * 255 / (kWidth - 1));
        c = {grey, grey, grey};
    }
    const double dx = x - shapes.discX, dy = y - shapes.discY;
    if (dx * dx + dy * dy < 45.0 * 45.0) c = {255, 255, 255};
    if (x >= shapes.squareX && x < shapes.squareX + 60 && y >= shapes.squareY &&
        y < shapes.squareY + 60)
        c = {16, 16, 16};
    return c;
}

class DefaultClip : public FrameSource {
public:
    DefaultClip() {
        info_.name = "the default clip";
        info_.width = kWidth;
        info_.height = kHeight;
        info_.frameCount = kFrames;
        info_.frameRate = Rational{30000, 1001};
        info_.hasAudio = true;
    }
    const ClipInfo& Info() const override { return info_; }

    bool ReadFrame(int64_t n, GWorldPtr image, std::vector<float>& audio,
                   std::string& error) override {
        if (n < 0 || n >= kFrames) {
            error = "frame " + std::to_string(n) + " is outside the default clip (0 to " +
                    std::to_string(kFrames - 1) + ")";
            return false;
        }
        paint(n, image);
        tone(n, audio);
        return true;
    }

private:
    static void paint(int64_t n, GWorldPtr image) {
        PixMapHandle pm = GetGWorldPixMap(image);
        Rect b;
        GetPortBounds(image, &b);
        const int w = b.right - b.left, h = b.bottom - b.top;
        auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
        const Shapes shapes = shapesAt(n);
        for (int y = 0; y < h; ++y) {
            uint8_t* p = base + y * intptr_t(GetPixRowBytes(pm));
            const int sy = y * kHeight / h;
            for (int x = 0; x < w; ++x, p += 4) {
                const RGB c = pixelAt(x * kWidth / w, sy, shapes);
                p[0] = 255;
                p[1] = c.r;
                p[2] = c.g;
                p[3] = c.b;
            }
        }
    }

    void tone(int64_t n, std::vector<float>& audio) const {
        const int64_t first = AudioSampleAt(n, info_.frameRate);
        const int64_t count = AudioSamplesOfFrame(n, info_.frameRate);
        audio.resize(size_t(count) * kAudioChannels);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t s = first + i;
            const double seconds = double(s) / kAudioRate;
            const double pitch = 440.0 * std::pow(2.0, std::floor(seconds) / 12.0);
            const auto v = float(0.25 * std::sin(2 * M_PI * pitch * seconds));
            for (int c = 0; c < kAudioChannels; ++c) audio[size_t(i) * kAudioChannels + c] = v;
        }
    }

    ClipInfo info_;
};

}  // namespace

std::unique_ptr<FrameSource> MakeDefaultClip() { return std::make_unique<DefaultClip>(); }
