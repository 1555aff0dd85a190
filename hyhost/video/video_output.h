// video_output.h - where rendered frames go: an encoded video file (H.264
// in MP4 by default, any encoder FFmpeg has by option) with its sound, or a
// PNG sequence (a name with %d in it). Nothing appears under the target's
// name until Finish succeeds: the frames go to a temporary file (or folder)
// beside it, which is renamed at the end and removed on failure.
#ifndef HYHOST_VIDEO_OUTPUT_H
#define HYHOST_VIDEO_OUTPUT_H

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_source.h"

// Fast, and a few per cent larger than the slowest setting (docs/hyhost.md).
constexpr int kDefaultPNGLevel = 4;

struct OutputSettings {
    std::string path;
    int width = 0;
    int height = 0;
    Rational frameRate;
    bool withAudio = true;
    std::string codec;       // encoder name; empty for the container's default
    std::string audioCodec;  // sound encoder name; empty for the container's default
    std::string preset;      // encoder options, where the encoder has them
    int crf = -1;
    int pngLevel = kDefaultPNGLevel;  // zlib level of a PNG sequence's frames, 0 to 9
    int64_t frames = 0;  // the frames to come, where known: a raw video's file is laid out ahead
    std::string settingsRecord;  // the plug-in's settings in words, for the output's metadata
};

class VideoOutput {
public:
    virtual ~VideoOutput() = default;  // an unfinished output is removed
    // One frame: the image (bytes alpha, red, green, blue) and its sound.
    virtual bool WriteFrame(GWorldPtr image, const std::vector<float>& audio,
                            std::string& error) = 0;
    // Sets up what the first frame's conversion takes (some 20 ms at 1080p),
    // on the thread that then writes the frames, while the first frame is
    // still being made. WriteFrame does it otherwise.
    virtual void PrepareFrames() {}
    // Flushes, closes and renames into place.
    virtual bool Finish(std::string& error) = 0;
};

bool IsImageSequence(const std::string& path);
// The files a render of `frames` frames writes under their final names:
// the video file, or a sequence's numbered files (from 1).
std::vector<std::string> OutputFileNames(const std::string& path, int64_t frames);
std::unique_ptr<VideoOutput> OpenVideoOutput(const OutputSettings& settings, std::string& error);

// Whether a raw video of that size goes to the file without the rawvideo
// encoder's copy of every picture: the pictures are made in the layout of
// its packets, where that keeps their rows on 64-byte bounds (a width that
// is a multiple of 128: 1920x1080, 1280x720, 3840x2160). The file is the
// same either way.
bool RawPicturesGoStraightToMuxer(int width, int height);

// For the writers: false with a message when the target's folder is missing
// or not writable.
bool CheckOutputFolder(const std::filesystem::path& target, std::string& error);

#endif
