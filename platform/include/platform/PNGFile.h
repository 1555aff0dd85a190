// PNGFile.h - writing and reading PNG images of 32-bit pixels (bytes alpha,
// red, green, blue), for screenshots, thumbnails and tests. Writing is
// atomic: a temporary file beside the target, flushed, renamed over it.
#ifndef PLATFORM_PNGFILE_H
#define PLATFORM_PNGFILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "platform/QuickDraw.h"

bool PlatformWritePNG(const std::string& path, const void* argbPixels, int width, int height,
                      int32_t rowBytes, std::string* error = nullptr);
// The whole image of a port (an offscreen image or a window's port).
bool PlatformWritePortPNG(const std::string& path, CGrafPtr port, std::string* error = nullptr);
// Reads a PNG into tightly packed ARGB pixels.
bool PlatformReadPNG(const std::string& path, std::vector<uint8_t>& argbPixels, int& width,
                     int& height, std::string* error = nullptr);

#endif
