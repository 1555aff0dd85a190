// frame_source.h - where a clip's frames and sound come from: a video file
// or image sequence (video_input), or the synthesised default clip
// (default_clip). Frames come out as 32-bit offscreen images (bytes alpha,
// red, green, blue) at the size the caller asks for; sound as interleaved
// stereo float samples at kAudioRate, cut per frame.
//
// A clip comes out at a constant frame rate whatever its own timing: frame
// n is the picture showing at n / rate seconds after the clip's start, so a
// picture that lasts longer is repeated and one that lasts less than a
// frame may be left out, as FFmpeg's fps conversion does.
#ifndef HYHOST_FRAME_SOURCE_H
#define HYHOST_FRAME_SOURCE_H

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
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

// What a clip may reach besides the file it is. By default nothing: a
// playlist or a name with a protocol in it is refused.
struct InputOptions {
    // FFmpeg protocols the input may use ("file" lets a playlist name other
    // local files; "http", "tcp" and the like reach the network).
    std::vector<std::string> protocols;
    // Render damaged frames and fill missing ones instead of failing.
    bool allowDamaged = false;
};

// What reading a clip met: how its timing was kept and what was damaged.
// Frame numbers are those of the clip at the constant rate.
struct InputReport {
    int64_t repeated = 0;          // frames that repeat the picture before them
    int64_t dropped = 0;           // pictures left out (two in one frame, or behind in time)
    int64_t wentBack = 0;          // places where the clip's timestamps went backwards
    int64_t joins = 0;             // places where its clock starts again, read on as one timeline
    std::set<int64_t> damaged;     // frames with decoding errors in their picture
    std::set<int64_t> missing;     // frames the clip lacks (a missing file, a clip cut short)
    std::string firstMissingFile;  // an image sequence's first missing file
    int64_t endsBefore = -1;       // the frame a clip cut short ends before

    bool Damaged() const { return !damaged.empty() || !missing.empty(); }
    // Adds another reader's damage (the timing is the main reader's).
    void MergeDamage(const InputReport& other);
    // "" when the clip was read as it is; else what was done to keep its
    // timing at rate, in words.
    std::string TimingSummary(Rational rate) const;
    // How many of the frames rendered were damaged or missing, and which.
    std::string DamageSummary(int64_t framesRendered) const;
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
    // Sequential reads are fast; any other order seeks. A damaged or
    // missing frame is still given (as it decodes, or the one before it)
    // and counted in Report(). False with a message.
    virtual bool ReadFrame(int64_t n, GWorldPtr image, std::vector<float>& audio,
                           std::string& error) = 0;
    // Converts a picture already read into its image; runs on any one thread.
    using PictureFinish = std::function<bool(std::string& error)>;
    // ReadFrame, but a reader may leave the conversion into image to finish,
    // so that the next frame is read while this one is converted. The calls
    // to finish must come in the order of the reads. Without it, the image
    // is done.
    virtual bool ReadFrameBehind(int64_t n, GWorldPtr image, std::vector<float>& audio,
                                 std::string& error, PictureFinish& finish) {
        finish = nullptr;
        return ReadFrame(n, image, audio, error);
    }
    // Called on the thread that will run the finishes, before the first
    // read, with the size the images will have: sets up what finishing
    // takes (a picture conversion), so that the first frame does not wait
    // for it.
    virtual void PrepareFinishing(int /*width*/, int /*height*/) {}
    virtual InputReport Report() const { return {}; }
};

// A video file or image sequence (a name with %d in it, as FFmpeg names
// them); nil with a message when it cannot be read or is refused.
std::unique_ptr<FrameSource> OpenVideoFile(const std::string& path, const InputOptions& options,
                                           std::string& error);
inline std::unique_ptr<FrameSource> OpenVideoFile(const std::string& path, std::string& error) {
    return OpenVideoFile(path, InputOptions{}, error);
}
// The built-in clip: NTSC size, colour bars, moving shapes and a tone.
std::unique_ptr<FrameSource> MakeDefaultClip();

#endif
