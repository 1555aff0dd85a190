// cgimage.cpp - immutable, reference-counted images.
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "CFObject.h"
#include "platform/CGImage.h"
#include "platform/Testing.h"

namespace {
// Keeps images as private copies of the caller's pixels, shared by reference count and freed with
// the last reference. The constructor and destructor keep this counter, atomic like the reference
// counts, so it shows how many images exist at the moment.
std::atomic<int64_t> gLiveImages{0};
}

struct CGImage : platform::CFObject {
    CGImage() { ++gLiveImages; }
    ~CGImage() override { --gLiveImages; }
    size_t width = 0, height = 0, rowBytes = 0;
    std::unique_ptr<uint8_t[]> pixels;
};

CGImageRef PlatformCreateImageFromPixels(const void* pixels, size_t width, size_t height,
                                         size_t rowBytes) {
    // Four bytes a pixel: source rows may be padded but not shorter than width x 4.
    if (!pixels || width == 0 || height == 0 || rowBytes < width * 4) return nullptr;
    auto* image = new (std::nothrow) CGImage;
    if (!image) return nullptr;
    image->width = width;
    image->height = height;
    image->rowBytes = width * 4;
    image->pixels.reset(new (std::nothrow) uint8_t[image->rowBytes * height]);
    if (!image->pixels) {
        // Deleting the half-made image also takes it off the live count.
        delete image;
        return nullptr;
    }
    // Goes row by row because the copy drops the padding: 3 pixels in rows of 64 bytes are stored
    // as 12.
    for (size_t row = 0; row < height; ++row)
        std::memcpy(image->pixels.get() + row * image->rowBytes,
                    static_cast<const uint8_t*>(pixels) + row * rowBytes, image->rowBytes);
    return image;
}

// The pointer is borrowed and ends with the image's last reference.
const uint8_t* PlatformImagePixels(CGImageRef image) {
    return image ? image->pixels.get() : nullptr;
}

int64_t PlatformLiveImageCount() { return gLiveImages.load(); }

extern "C" {

// Images never change, so a copy can share the pixels: it is one more
// reference to the same image.
CGImageRef CGImageCreateCopy(CGImageRef image) { return CGImageRetain(image); }

CGImageRef CGImageRetain(CGImageRef image) {
    if (image) image->refs.fetch_add(1);
    return image;
}

void CGImageRelease(CGImageRef image) {
    if (image && image->refs.fetch_sub(1) == 1) delete image;
}

size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }
size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }
size_t CGImageGetBytesPerRow(CGImageRef image) { return image ? image->rowBytes : 0; }

}  // extern "C"
