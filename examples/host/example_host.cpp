// example_host.cpp - a small third-party host built against the installed
// host kit alone (pkg-config zorvane-host). It loads the plug-in bundle,
// asks for its description, and renders a clip it makes itself (a colour
// ramp with a square moving across it, two seconds at 30 frames a second)
// through the plug-in with fades at both ends, writing each output frame
// as a PPM image. The host session library answers the plug-in's
// callbacks; the frames are made and read through the kit's frame image
// calls.
//
//   example-host OUTPUT_FOLDER [BUNDLE]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HYHost.h"
#include "host/bundle_loader.h"
#include "host/contract_check.h"
#include "host/frame_source.h"
#include "host/frame_supplier.h"
#include "host/host_session.h"

#ifndef EXAMPLE_BUNDLE
#define EXAMPLE_BUNDLE "Zorvane.bundle"
#endif

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFrames = 60;

// The clip: frame n painted on demand into the image the session asks for,
// at whatever size that image is. No sound.
class GeneratedClip : public FrameSource {
public:
    GeneratedClip() {
        info_.name = "the generated clip";
        info_.width = kWidth;
        info_.height = kHeight;
        info_.frameCount = kFrames;
        info_.frameRate = Rational{30, 1};
    }
    const ClipInfo& Info() const override { return info_; }
    bool ReadFrame(int64_t n, GWorldPtr image, std::vector<float>& audio,
                   std::string& error) override {
        if (n < 0 || n >= kFrames) {
            error = "frame " + std::to_string(n) + " is outside the generated clip";
            return false;
        }
        PixMapHandle pm = GetGWorldPixMap(image);
        Rect b;
        GetPixBounds(pm, &b);
        const int w = b.right - b.left, h = b.bottom - b.top;
        const int side = h / 3, left = int(n) * (w - side) / (kFrames - 1), top = (h - side) / 2;
        auto* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
        for (int y = 0; y < h; ++y) {
            uint8_t* p = base + intptr_t(y) * GetPixRowBytes(pm);
            for (int x = 0; x < w; ++x, p += 4) {
                const bool square = x >= left && x < left + side && y >= top && y < top + side;
                p[0] = 255;                                  // alpha
                p[1] = square ? 250 : uint8_t(x * 255 / w);  // red
                p[2] = square ? 240 : uint8_t(y * 255 / h);  // green
                p[3] = square ? 40 : 128;                    // blue
            }
        }
        audio.assign(size_t(AudioSamplesOfFrame(n, info_.frameRate)) * kAudioChannels, 0.0f);
        return true;
    }

private:
    ClipInfo info_;
};

// The output frame as a binary PPM (red, green, blue; alpha dropped).
bool writePPM(const std::filesystem::path& file, GWorldPtr image) {
    PixMapHandle pm = GetGWorldPixMap(image);
    Rect b;
    GetPixBounds(pm, &b);
    const int w = b.right - b.left, h = b.bottom - b.top;
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    std::vector<uint8_t> row(size_t(w) * 3);
    const auto* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm));
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = base + intptr_t(y) * GetPixRowBytes(pm);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = p[x * 4 + 1 + c];
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool askedForHelp =
        argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (askedForHelp || argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(
            askedForHelp ? stdout : stderr,
            "usage: example-host OUTPUT_FOLDER [BUNDLE]\n"
            "Renders 60 generated frames through the plug-in into OUTPUT_FOLDER as PPM files.\n");
        return askedForHelp ? 0 : 2;
    }
    const std::filesystem::path folder = argv[1];
    const std::string bundle = argc == 3 ? argv[2] : EXAMPLE_BUNDLE;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    // Loaded through the kit, so that the plug-in's texts come from its bundle.
    std::string error;
    HYPluginEntryProc entry = LoadPluginEntry(bundle, error);
    if (!entry) {
        std::fprintf(stderr, "example-host: %s\n", error.c_str());
        return 4;
    }

    GeneratedClip clip;
    FrameSupplier frames(clip, nullptr);
    HostSession session(entry, &frames);
    session.params.startFrame = 0;
    session.params.frameCount = kFrames;
    session.params.frameRect = Rect{0, 0, kHeight, kWidth};
    session.info2.selectedFrames = kFrames;
    session.filterInfo = HYPluginFilterInfo{{0.5f, 0.5f, 0.5f}, 15, 15};  // fades of half a second

    if (session.Call(kPlugGetInfo) != kPluginOK) {
        std::fprintf(stderr, "example-host: the plug-in refused to describe itself\n");
        return 6;
    }
    std::printf("plug-in: %s, button \"%s\"\n", session.info2.group, session.info3.buttonTitle);
    for (const HYPluginFilterSliderInfo& s : session.info2.filterSliders)
        std::printf("  slider \"%s\" from \"%s\" to \"%s\"\n", s.label, s.minLabel, s.maxLabel);

    const ContractCheck contract(session);
    GWorldPtr output = NewFrameImage(kWidth, kHeight);
    if (!output) {
        std::fprintf(stderr, "example-host: out of memory\n");
        return 1;
    }
    int status = 0;
    frames.StartReadAhead(0, kFrames, kWidth, kHeight);
    if (session.Call(kPlugInitialize) != kPluginOK) {
        std::fprintf(stderr, "example-host: the plug-in could not start the render\n");
        status = 6;
    }
    for (int n = 0; status == 0 && n < kFrames; ++n) {
        session.params.frame = output;
        session.params.renderFrame = n;
        session.StartOutputSound(AudioSamplesOfFrame(n, clip.Info().frameRate));
        if (session.Call(kPlugDoFrame) != kPluginOK) {
            std::fprintf(stderr, "example-host: the plug-in failed on frame %d\n", n);
            status = 6;
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.ppm", n);
        if (status == 0 && !writePPM(folder / name, output)) {
            std::fprintf(stderr, "example-host: cannot write %s\n", (folder / name).c_str());
            status = 5;
        }
    }
    session.params.frame = nullptr;
    session.Call(kPlugTerminate);
    frames.Report();
    DisposeGWorld(output);

    for (const std::string& breach : contract.Breaches("the render", true))
        std::fprintf(stderr, "example-host: %s\n", breach.c_str());
    if (status == 0 && !contract.Breaches("the render", false).empty()) status = 7;
    if (status == 0) std::printf("wrote %d frames to %s\n", kFrames, folder.c_str());
    return status;
}
