// image_sequence.h - an image sequence named as FFmpeg names them: one
// number in the file name, "%d" or zero-padded "%04d" ("%%" is a percent
// sign). The folder is listed once, so the sequence runs from its lowest
// number to its highest and a number missing in between is known as such,
// not taken for the end.
#ifndef HYHOST_IMAGE_SEQUENCE_H
#define HYHOST_IMAGE_SEQUENCE_H

#include <cstdint>
#include <set>
#include <string>

class ImageSequence {
public:
    // True when path's file name holds one number pattern.
    static bool IsPattern(const std::string& path);

    // Lists the folder for the pattern's files; false with a message when
    // the pattern is malformed or no file matches it.
    bool Scan(const std::string& pattern, std::string& error);

    // Frames from the lowest number to the highest, missing ones included.
    int64_t FrameCount() const {
        return numbers_.empty() ? 0 : *numbers_.rbegin() - *numbers_.begin() + 1;
    }
    bool Has(int64_t frame) const { return numbers_.count(*numbers_.begin() + frame) != 0; }
    std::string PathOf(int64_t frame) const;
    // The size of a frame's file; -1 with a message when it cannot be read
    // or is too large for an image.
    int64_t SizeOf(int64_t frame, std::string& error) const;
    // Reads a frame's file of that size whole into data; false with a message.
    bool Read(int64_t frame, uint8_t* data, size_t size, std::string& error) const;

private:
    std::string nameOf(int64_t number) const;

    std::string folder_;  // with its trailing slash, "" for the current folder
    std::string prefix_, suffix_;
    int digits_ = 0;  // zero-padded to this many, 0 for "%d"
    std::set<int64_t> numbers_;
};

#endif
