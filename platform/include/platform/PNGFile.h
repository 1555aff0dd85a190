// PNGFile.h - writing and reading PNG images of 32-bit pixels (bytes alpha,
// red, green, blue), for screenshots, thumbnails and tests. Writing is
// atomic: a temporary file beside the target, flushed, renamed over it.
#ifndef PLATFORM_PNGFILE_H
#define PLATFORM_PNGFILE_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/QuickDraw.h"

// How hard a PNG is compressed: the zlib level (0 to 9, -1 for zlib's
// default), the filter each row goes through first (libpng's adaptive
// choice by default, which is the smallest and the slowest), and whether
// zlib looks for repeats anywhere in its window or only for runs of the
// byte before (Z_RLE: on filtered video frames about twice as fast, and as
// small as its fast levels or smaller).
struct PNGCompression {
    int zlibLevel = -1;
    enum class Filter {
        Adaptive,
        None,
        Up
    } filter = Filter::Adaptive;
    bool runsOnly = false;
};

// Text chunks (tEXt) to write before the pixels: keyword (1 to 79 Latin-1
// characters) and text.
using PNGTexts = std::vector<std::pair<std::string, std::string>>;

bool PlatformWritePNG(const std::string& path, const void* argbPixels, int width, int height,
                      int32_t rowBytes, std::string* error = nullptr,
                      const PNGCompression& compression = {}, const PNGTexts& texts = {});
// The whole image of a port (an offscreen image or a window's port).
bool PlatformWritePortPNG(const std::string& path, CGrafPtr port, std::string* error = nullptr,
                          const PNGCompression& compression = {}, const PNGTexts& texts = {});
// Reads a PNG into tightly packed ARGB pixels.
bool PlatformReadPNG(const std::string& path, std::vector<uint8_t>& argbPixels, int& width,
                     int& height, std::string* error = nullptr);
// Reads the text chunks before a PNG's pixels (tEXt, zTXt, iTXt), by keyword.
bool PlatformReadPNGText(const std::string& path, std::map<std::string, std::string>& texts,
                         std::string* error = nullptr);

#endif
