// frame_source.h - where a clip's frames and sound come from: a video file
// or image sequence (video_input), or the synthesised default clip
// (default_clip). Frames come out as 32-bit offscreen images (bytes alpha,
// red, green, blue) at the size the caller asks for; sound as interleaved
// stereo float samples at kAudioRate, cut per frame.
#ifndef HYHOST_FRAME_SOURCE_H
#define HYHOST_FRAME_SOURCE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/QuickDraw.h"

constexpr int kAudioRate = 48000;
constexpr int kAudioChannels = 2;

struct Rational {
    int num = 30000;
    int den = 1001;
    double Value() const { return double(num) / den; }
};

struct ClipInfo {
    std::string name;  // for messages
    int width = 0;
    int height = 0;
    int64_t frameCount = 0;
    Rational frameRate;
    bool hasAudio = false;
};

// The audio samples (per channel) that belong to frame n: those from
// n x rate / fps up to (n + 1) x rate / fps.
int64_t AudioSampleAt(int64_t frame, Rational fps);
inline int64_t AudioSamplesOfFrame(int64_t frame, Rational fps) {
    return AudioSampleAt(frame + 1, fps) - AudioSampleAt(frame, fps);
}

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual const ClipInfo& Info() const = 0;
    // Frame n scaled into image (any size), and its audio (interleaved,
    // AudioSamplesOfFrame x kAudioChannels floats; silence without sound).
    // Sequential reads are fast; any other order seeks. False with a message.
    virtual bool ReadFrame(int64_t n, GWorldPtr image, std::vector<float>& audio,
                           std::string& error) = 0;
};

// A video file or image sequence (a name with %d in it, as FFmpeg names
// them); nil with a message when it cannot be read.
std::unique_ptr<FrameSource> OpenVideoFile(const std::string& path, std::string& error);
// The built-in clip: NTSC size, colour bars, moving shapes and a tone.
std::unique_ptr<FrameSource> MakeDefaultClip();

#endif
