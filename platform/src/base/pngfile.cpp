// pngfile.cpp - PNG images through libpng, written atomically.
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "PortImpl.h"
#include "platform/PNGFile.h"
#include "platform/TemporaryFile.h"

namespace {

// Writes ARGB pixels as RGBA PNG files with optional text chunks, and reads back pixels or texts.
// Writing goes through a temporary file that is committed to the target path once libpng has
// finished the image. In the writer and the text reader, libpng errors jump back to a setjmp
// point, which frees the libpng structs and returns false; the pixel reader uses libpng's
// simplified calls, which report failure by return value.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// libpng writes through these into the temporary file's descriptor.
struct Sink {
    int fd;
    int error = 0;
};

void writeToSink(png_structp png, png_bytep data, png_size_t size) {
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (!platform::WriteAll(sink->fd, data, size)) {
        // errno is saved first because png_error does not come back: it ends in quietError's
        // longjmp to the setjmp in PlatformWritePNG, which puts this value into the message.
        sink->error = errno;
        png_error(png, "write failed");
    }
}

// Nothing is buffered on this side, so there is nothing to flush. Passing no function would make
// libpng fall back to fflush on the Sink as if it were a FILE.
void flushSink(png_structp) {}

// libpng's own handlers print to standard error, once per failed image from
// every thread that writes; the caller says what failed in its own words.
[[noreturn]] void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

// libpng copies the texts in png_set_text; the pointers need only last the
// call. Made apart from the writer, whose setjmp would otherwise see the
// vector's own making.
[[gnu::noinline]] std::vector<png_text> textChunks(const PNGTexts& texts) {
    std::vector<png_text> chunks(texts.size());
    for (size_t n = 0; n < texts.size(); ++n) {
        chunks[n].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[n].key = const_cast<char*>(texts[n].first.c_str());
        chunks[n].text = const_cast<char*>(texts[n].second.c_str());
        chunks[n].text_length = texts[n].second.size();
    }
    return chunks;
}

}  // namespace

bool PlatformWritePNG(const std::string& path, const void* argbPixels, int width, int height,
                      int32_t rowBytes, std::string* error, const PNGCompression& compression,
                      const PNGTexts& texts) {
    if (!argbPixels || width <= 0 || height <= 0) {
        setError(error, path + ": nothing to write");
        return false;
    }
    platform::TemporaryFile temp;
    std::string why;
    if (!temp.Create(path, "", &why)) {
        setError(error, path + ": cannot be written (" + why + ")");
        return false;
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        setError(error, path + ": out of memory");
        return false;
    }
    // One row of RGBA, reused for each line. Like the chunks it is made before setjmp, so that the
    // failure return still destroys it.
    std::vector<uint8_t> row(size_t(width) * 4);
    // The texts' chunks are made before setjmp: a longjmp from a failed write
    // skips the destructors of what is made after it.
    const std::vector<png_text> chunks = textChunks(texts);
    // On the heap: libpng's longjmp leaves no say over locals changed since setjmp.
    auto sink = std::make_unique<Sink>(Sink{temp.Fd()});
    // Returns 0 when first called and 1 when quietError jumps here. png and info are not changed
    // in between, so their values still hold. A sink error of 0 means that libpng failed for a
    // reason other than a write, and no system text is added.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        setError(error,
                 path + ": write failed" +
                     (sink->error ? std::string(" (") + std::strerror(sink->error) + ")" : ""));
        return false;
    }
    png_set_write_fn(png, sink.get(), writeToSink, flushSink);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A negative level keeps libpng's default, and the Adaptive filter leaves the choice of row
    // filters to libpng.
    if (compression.zlibLevel >= 0) png_set_compression_level(png, compression.zlibLevel);
    if (compression.filter != PNGCompression::Filter::Adaptive)
        png_set_filter(
            png, PNG_FILTER_TYPE_BASE,
            compression.filter == PNGCompression::Filter::Up ? PNG_FILTER_UP : PNG_FILTER_NONE);
    if (compression.runsOnly) png_set_compression_strategy(png, Z_RLE);
    if (!chunks.empty()) png_set_text(png, info, chunks.data(), int(chunks.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // rowBytes may exceed width * 4; the padding is stepped over and not written. The product
        // is taken in size_t because a large image's offset can pass the range of int.
        const auto* src = static_cast<const uint8_t*>(argbPixels) + size_t(y) * size_t(rowBytes);
        for (int x = 0; x < width; ++x) {
            // Moves alpha from first to last: bytes FF 10 20 30 become 10 20 30 FF.
            row[x * 4 + 0] = src[x * 4 + 1];
            row[x * 4 + 1] = src[x * 4 + 2];
            row[x * 4 + 2] = src[x * 4 + 3];
            row[x * 4 + 3] = src[x * 4 + 0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Reached only after the end of the PNG has been written, so no failed image is committed.
    if (!temp.Commit(&why)) {
        setError(error, path + ": cannot be written (" + why + ")");
        return false;
    }
    return true;
}

bool PlatformWritePortPNG(const std::string& path, CGrafPtr port, std::string* error,
                          const PNGCompression& compression, const PNGTexts& texts) {
    if (!port) {
        setError(error, path + ": no image");
        return false;
    }
    // A port on a reused block may still hold a disposed image's pixels until its pending zeroing
    // is done; without this call they could end up in the file.
    platform::ExposePixels(port);
    const PixMap& pm = port->pixMap;
    return PlatformWritePNG(path, pm.baseAddr, pm.bounds.right - pm.bounds.left,
                            pm.bounds.bottom - pm.bounds.top, pm.rowBytes, error, compression,
                            texts);
}

bool PlatformReadPNG(const std::string& path, std::vector<uint8_t>& argbPixels, int& width,
                     int& height, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        setError(error, path + ": " + image.message);
        return false;
    }
    // The format has to be set before the size is computed, since PNG_IMAGE_SIZE depends on it:
    // 100 by 50 pixels at 4 bytes each give 20000 bytes. The stride of 0 passed below means rows
    // without padding.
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

bool PlatformReadPNGText(const std::string& path, std::map<std::string, std::string>& texts,
                         std::string* error) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        setError(error, path + ": " + std::strerror(errno));
        return false;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // The order matters: png_jmpbuf needs a valid png, so setjmp is tried last. Failed allocations
    // and later libpng errors share this exit.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        setError(error, path + ": not a readable PNG");
        return false;
    }
    png_init_io(png, file);
    // Reads up to the image data and decodes no pixels, so texts stored after the image are not
    // found. PlatformWritePNG sets its texts before png_write_info, which puts them ahead of it.
    png_read_info(png, info);
    png_textp chunks = nullptr;
    const int count = png_get_text(png, info, &chunks, nullptr);
    // The chunks belong to info and are copied out before it is destroyed. A repeated key keeps
    // its last text, and entries already in the map under other keys stay.
    for (int n = 0; n < count; ++n)
        texts[chunks[n].key] = chunks[n].text ? chunks[n].text : "";  // libpng ends each with a NUL
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}
