// pngfile.cpp - PNG images through libpng, written atomically.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "PortImpl.h"
#include "platform/PNGFile.h"

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

}  // namespace

bool PlatformWritePNG(const std::string& path, const void* argbPixels, int width, int height,
                      int32_t rowBytes, std::string* error) {
    if (!argbPixels || width <= 0 || height <= 0) {
        setError(error, path + ": nothing to write");
        return false;
    }
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());
    std::unique_ptr<FILE, FileCloser> file(std::fopen(temp.c_str(), "wb"));
    if (!file) {
        setError(error, path + ": cannot be written (" + std::strerror(errno) + ")");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        file.reset();
        ::unlink(temp.c_str());
        setError(error, path + ": out of memory");
        return false;
    }
    std::vector<uint8_t> row(size_t(width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        file.reset();
        ::unlink(temp.c_str());
        setError(error, path + ": write failed");
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const auto* src = static_cast<const uint8_t*>(argbPixels) + size_t(y) * size_t(rowBytes);
        for (int x = 0; x < width; ++x) {
            row[x * 4 + 0] = src[x * 4 + 1];
            row[x * 4 + 1] = src[x * 4 + 2];
            row[x * 4 + 2] = src[x * 4 + 3];
            row[x * 4 + 3] = src[x * 4 + 0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    const bool flushed = std::fflush(file.get()) == 0 && ::fsync(::fileno(file.get())) == 0;
    file.reset();
    if (!flushed || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        setError(error, path + ": cannot be written (" + std::strerror(errno) + ")");
        return false;
    }
    return true;
}

bool PlatformWritePortPNG(const std::string& path, CGrafPtr port, std::string* error) {
    if (!port) {
        setError(error, path + ": no image");
        return false;
    }
    const PixMap& pm = port->pixMap;
    return PlatformWritePNG(path, pm.baseAddr, pm.bounds.right - pm.bounds.left,
                            pm.bounds.bottom - pm.bounds.top, pm.rowBytes, error);
}

bool PlatformReadPNG(const std::string& path, std::vector<uint8_t>& argbPixels, int& width,
                     int& height, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        setError(error, path + ": " + image.message);
        return false;
    }
    image.format = PNG_FORMAT_ARGB;
    argbPixels.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, argbPixels.data(), 0, nullptr)) {
        setError(error, path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}
