// The platform's base: memory blocks, offscreen images and ports, CopyBits,
// the CMY conversions, strings and images.
#include <gtest/gtest.h>

#include <cstring>

#include "TestImages.h"
#include "platform/Alerts.h"
#include "platform/CGImage.h"
#include "platform/ColorPicker.h"
#include "platform/CoreFoundation.h"
#include "platform/Memory.h"
#include "platform/QuickDraw.h"
#include "platform/Testing.h"

// Each MemError check reads the outcome of the call just before it, so the order of the lines
// matters.
TEST(Memory, BlocksKnowTheirSizeAndForeignPointersAreRefused) {
    // Live blocks are counted against this starting value, so blocks already alive in the process
    // do not upset the checks.
    const int64_t live = PlatformLivePtrCount();
    Ptr p = NewPtrClear(396);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetPtrSize(p), 396);
    for (int i = 0; i < 396; ++i) ASSERT_EQ(p[i], 0);
    EXPECT_EQ(PlatformLivePtrCount(), live + 1);

    // An array on the stack never came from NewPtr, so its size reads as 0 and the reason is left
    // in MemError.
    char local[8];
    EXPECT_EQ(GetPtrSize(local), 0);
    EXPECT_EQ(MemError(), paramErr);
    DisposePtr(local);  // refused, not freed
    EXPECT_EQ(MemError(), paramErr);
    DisposePtr(p);
    EXPECT_EQ(PlatformLivePtrCount(), live);
    EXPECT_EQ(NewPtr(-1), nullptr);

    // The mark goes into byte 9, the last of the 10. After growing to 20 it must still be there,
    // and byte 19, the last new one, must read 0. The handle is dereferenced afresh each time
    // because resizing may move the block.
    Handle h = NewHandleClear(10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 10);
    (*h)[9] = 42;
    SetHandleSize(h, 20);
    EXPECT_EQ(GetHandleSize(h), 20);
    EXPECT_EQ((*h)[9], 42);
    EXPECT_EQ((*h)[19], 0);
    DisposeHandle(h);
    EXPECT_EQ(GetHandleSize(h), 0);  // gone: no longer ours
}

TEST(GWorld, PaddedRowsBoundsAndPixelState) {
    // Rect lists top, left, bottom, right, so this is 720 wide and 480 high.
    const Rect bounds{0, 0, 480, 720};
    GWorldPtr gw = nullptr;
    ASSERT_EQ(NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0), noErr);
    PixMapHandle pm = GetGWorldPixMap(gw);
    // A row is longer than its 720 * 4 = 2880 bytes of pixels. Code that walks the image has to
    // step by GetPixRowBytes, never by width times four.
    EXPECT_GT(GetPixRowBytes(pm), 720 * 4);
    EXPECT_EQ(GetPixDepth(pm), 32);
    Rect r;
    GetPortBounds(gw, &r);
    EXPECT_TRUE(EqualRect(&r, &bounds));

    // The state is taken before locking, so that setting it again undoes the lock whatever the
    // flags were at the start.
    const GWorldFlags before = GetPixelsState(pm);
    EXPECT_TRUE(LockPixels(pm));
    EXPECT_NE(GetPixelsState(pm) & pixelsLocked, 0u);
    SetPixelsState(pm, before);
    EXPECT_EQ(GetPixelsState(pm), before);

    // The current port is shared by the whole process. It is put back before gw is disposed of, or
    // later drawing would go to an image that is gone.
    CGrafPtr savedPort;
    GDHandle savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(gw, nullptr);
    CGrafPtr port;
    GetGWorld(&port, nullptr);
    EXPECT_EQ(port, gw);
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(gw);

    // Ten wide but no rows, which counts as a bad parameter. gw still holds the address of the
    // disposed image here, so the null check shows that a failed call clears the caller's pointer.
    const Rect empty{0, 0, 0, 10};
    EXPECT_EQ(NewGWorld(&gw, 32, &empty, nullptr, nullptr, 0), paramErr);
    EXPECT_EQ(gw, nullptr);
    EXPECT_EQ(NewGWorld(&gw, 16, &bounds, nullptr, nullptr, 0), paramErr);

    // The three calls that follow show the effect: the first succeeds, the second fails with
    // memFullErr, and the third works again, so b ends up with an image to dispose of.
    PlatformTestFailNewGWorld(1, 1, memFullErr);
    GWorldPtr a = nullptr, b = nullptr;
    EXPECT_EQ(NewGWorld(&a, 32, &bounds, nullptr, nullptr, 0), noErr);
    EXPECT_EQ(NewGWorld(&b, 32, &bounds, nullptr, nullptr, 0), memFullErr);
    EXPECT_EQ(NewGWorld(&b, 32, &bounds, nullptr, nullptr, 0), noErr);
    DisposeGWorld(a);
    DisposeGWorld(b);
}

// Pixels of disposed images may be kept for the next image of their size:
// that image still reads as new, whatever the last one held, whichever way
// it is first reached.
TEST(GWorld, AnImageMadeOnThePixelsOfADisposedOneReadsAsNew) {
    const Rect bounds{0, 0, 270, 480};
    // Top 10, left 20, bottom 30, right 40: the pixel at h 25, v 15 checked below lies inside, the
    // two corners outside.
    const Rect part{10, 20, 30, 40};
    const uint8_t black[4] = {255, 0, 0, 0};  // the pen's colour, opaque
    // The bytes are copied into a word, so the value compares equal to a pixel read from memory
    // whatever the machine's byte order.
    uint32_t opaqueBlack;
    std::memcpy(&opaqueBlack, black, 4);
    auto scribble = [&] {  // an image of the size, disposed of full of 0xA5
        GWorldPtr gw = nullptr;
        ASSERT_EQ(NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0), noErr);
        PixMapHandle pm = GetGWorldPixMap(gw);
        // The fill takes in the padding at the end of the rows too, since it covers rowBytes times
        // 270.
        std::memset(GetPixBaseAddr(pm), 0xA5, size_t(GetPixRowBytes(pm)) * 270);
        DisposeGWorld(gw);
    };
    // NewTestImage takes width before height, the reverse of how bounds reads. This image has the
    // same size, so the whole-image copies below are not scaled.
    GWorldPtr other = NewTestImage(480, 270);
    PixMapHandle otherMap = GetGWorldPixMap(other);
    std::memset(GetPixBaseAddr(otherMap), 0x3C, size_t(GetPixRowBytes(otherMap)) * 270);
    // Each way in, and what the corners of the image (outside `part`), a
    // pixel inside `part` and the other image then hold.
    struct Way {
        const char* what;
        // A plain function pointer, so the lambdas in the table capture nothing and get both
        // images and the rectangle as arguments.
        void (*first)(GWorldPtr image, GWorldPtr other, const Rect& part);
        uint32_t corners, other, inside;
    };
    // The first entry does nothing, which leaves the reads in the checks as the first use of the
    // new image.
    const Way ways[] = {
        {"the base address", [](GWorldPtr, GWorldPtr, const Rect&) {}, 0, 0x3C3C3C3Cu, 0},
        {"copied from",
         [](GWorldPtr image, GWorldPtr to, const Rect&) {
             // If stale pixels were still there, 0xA5 bytes would arrive in the other image. It
             // must turn from 0x3C to 0 instead.
             Rect b;
             GetPortBounds(image, &b);
             CopyBits(GetPortBitMapForCopyBits(image), GetPortBitMapForCopyBits(to), &b, &b,
                      srcCopy, nullptr);
         },
         0, 0, 0},
        {"a part copied in",
         [](GWorldPtr image, GWorldPtr from, const Rect& r) {
             CopyBits(GetPortBitMapForCopyBits(from), GetPortBitMapForCopyBits(image), &r, &r,
                      srcCopy, nullptr);
         },
         0, 0x3C3C3C3Cu, 0x3C3C3C3Cu},
        {"drawn into",
         [](GWorldPtr image, GWorldPtr, const Rect& r) {
             // PaintRect draws into the current port, so the image is made current for the one
             // call and the old port restored before the loop disposes of the image.
             CGrafPtr saved;
             GDHandle device;
             GetGWorld(&saved, &device);
             SetGWorld(image, nullptr);
             PaintRect(&r);
             SetGWorld(saved, device);
         },
         0, 0x3C3C3C3Cu, opaqueBlack},
        {"copied in whole",
         [](GWorldPtr image, GWorldPtr from, const Rect&) {
             Rect b;
             GetPortBounds(image, &b);
             CopyBits(GetPortBitMapForCopyBits(from), GetPortBitMapForCopyBits(image), &b, &b,
                      srcCopy, nullptr);
         },
         0x3C3C3C3Cu, 0x3C3C3C3Cu, 0x3C3C3C3Cu},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // Run before each way, so there is always a freshly disposed image of this size whose
        // pixels could be reused.
        scribble();
        GWorldPtr gw = nullptr;
        ASSERT_EQ(NewGWorld(&gw, 32, &bounds, nullptr, nullptr, 0), noErr);
        way.first(gw, other, part);
        EXPECT_EQ(PixelWordAt(other, 5, 5), way.other);
        EXPECT_EQ(PixelWordAt(gw, 0, 0), way.corners);
        EXPECT_EQ(PixelWordAt(gw, 479, 269), way.corners);
        EXPECT_EQ(PixelWordAt(gw, 25, 15), way.inside);
        DisposeGWorld(gw);
        // The "copied from" way overwrites the other image with zeros, so it is filled again for
        // the next entry.
        std::memset(GetPixBaseAddr(otherMap), 0x3C, size_t(GetPixRowBytes(otherMap)) * 270);
    }
    DisposeGWorld(other);
}

namespace {

// Makes an image whose pixel at x, v is value(x, v), horizontal first. The caller disposes of it.
GWorldPtr filled(int16_t w, int16_t h, uint32_t (*value)(int, int)) {
    GWorldPtr gw = NewTestImage(w, h);
    PixMapHandle pm = GetGWorldPixMap(gw);
    for (int v = 0; v < h; ++v)
        for (int x = 0; x < w; ++x) {
            const uint32_t px = value(x, v);
            std::memcpy(GetPixBaseAddr(pm) + v * GetPixRowBytes(pm) + x * 4, &px, 4);
        }
    return gw;
}

uint32_t at(GWorldPtr gw, int h, int v) { return PixelWordAt(gw, h, v); }

}  // namespace

TEST(CopyBits, SameSizeIsExactAndScaledCopiesFillTheTarget) {
    // Each pixel encodes its place: h 7, v 5 holds 5 * 100 + 7 = 507.
    GWorldPtr src = filled(8, 6, [](int h, int v) { return uint32_t(v * 100 + h); });
    GWorldPtr dst = filled(16, 12, [](int, int) { return 0xDEADBEEFu; });
    // The target is also 8 by 6, with its top left at h 3, v 2. Source pixel 7, 5 therefore lands
    // on 10, 7, while columns 2 and 11 lie just outside, since the right edge is exclusive.
    const Rect s{0, 0, 6, 8}, d{2, 3, 8, 11};
    CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &s, &d, srcCopy,
             nullptr);
    EXPECT_EQ(at(dst, 3, 2), 0u);
    EXPECT_EQ(at(dst, 10, 7), 507u);
    EXPECT_EQ(at(dst, 2, 2), 0xDEADBEEFu);
    EXPECT_EQ(at(dst, 11, 7), 0xDEADBEEFu);

    // Twice the size: every target pixel is written.
    const Rect whole{0, 0, 12, 16};
    CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &s, &whole, srcCopy,
             nullptr);
    // The source values stop at 507, so a leftover 0xDEADBEEF can only be a pixel the copy missed.
    for (int v = 0; v < 12; ++v)
        for (int h = 0; h < 16; ++h) ASSERT_NE(at(dst, h, v), 0xDEADBEEFu) << h << "," << v;
    EXPECT_EQ(at(dst, 0, 0), 0u);
    // A target rectangle reaching outside is clipped, not overrun.
    const Rect outside{-5, -5, 20, 30};
    CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), &s, &outside, srcCopy,
             nullptr);
    DisposeGWorld(src);
    DisposeGWorld(dst);
}

// Each component is 65535 minus its opposite: 1000 gives 64535, and the two ends swap. The way
// back must be exact, with no rounding.
TEST(ColorModel, CMYIsTheComplementOfRGB) {
    const RGBColor rgb{0, 1000, 65535};
    CMYColor cmy;
    RGB2CMY(&rgb, &cmy);
    EXPECT_EQ(cmy.cyan, 65535);
    EXPECT_EQ(cmy.magenta, 64535);
    EXPECT_EQ(cmy.yellow, 0);
    RGBColor back;
    CMY2RGB(&cmy, &back);
    EXPECT_EQ(std::memcmp(&back, &rgb, sizeof rgb), 0);
}

TEST(CoreFoundation, MacRomanStringsAndReferenceCounts) {
    // The first byte is the length. The last character is one byte in MacRoman but two in UTF-8,
    // so the length is 4 characters while the UTF-8 text takes 5 bytes.
    const unsigned char pascal[] = {4, 'c', 'a', 'f', 0x8E};  // "café"
    CFStringRef s = CFStringCreateWithPascalString(nullptr, pascal, kCFStringEncodingMacRoman);
    EXPECT_EQ(CFStringGetLength(s), 4);
    EXPECT_STREQ(CFStringGetCStringPtr(s, kCFStringEncodingUTF8), "caf\xC3\xA9");
    char back[8];
    ASSERT_TRUE(CFStringGetCString(s, back, sizeof back, kCFStringEncodingMacRoman));
    EXPECT_EQ(static_cast<unsigned char>(back[3]), 0x8E);
    // Three bytes cannot hold the text and its terminator, so the call reports failure.
    EXPECT_FALSE(CFStringGetCString(s, back, 3, kCFStringEncodingUTF8));
    // Creating gave the first reference and this adds the second, hence the two releases.
    CFRetain(s);
    EXPECT_EQ(CFGetRetainCount(s), 2);
    CFRelease(s);
    CFRelease(s);
}

TEST(CGImage, CopiesAreReferencesAndTheLastReleaseFreesTheImage) {
    const int64_t live = PlatformLiveImageCount();
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    CGImageRef image = PlatformCreateImageFromPixels(pixels, 2, 3, 8);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetWidth(image), 2u);
    EXPECT_EQ(CGImageGetHeight(image), 3u);
    CGImageRef copy = CGImageCreateCopy(image);
    CGImageRelease(image);
    // The original reference is released, yet one image is still alive: the copy shares it and
    // keeps it going.
    EXPECT_EQ(PlatformLiveImageCount(), live + 1);
    // The index counts bytes. Byte 4 opens the second pixel, whose value 2 is stored low byte
    // first.
    EXPECT_EQ(PlatformImagePixels(copy)[4], 2);
    CGImageRelease(copy);
    EXPECT_EQ(PlatformLiveImageCount(), live);
    // Null is accepted, so callers need not test for it.
    CGImageRelease(nullptr);
}

namespace {
// The presenter is a bare function pointer with no context argument, so what it sees is handed to
// the test through these globals.
AlertSpec gSeen;
// A copy of the text, so the check does not depend on how long the alert keeps its message.
std::string gSeenMessage;
DialogItemIndex recordingPresenter(const AlertSpec& alert) {
    gSeen = alert;
    gSeenMessage = alert.message;
    // Button 2 is not the default button, so a hit of 2 in the test must have come from here.
    return 2;
}
}  // namespace

TEST(Alerts, PresenterSeesKindTextsAndButtons) {
    AlertPresenter previous = SetAlertPresenter(&recordingPresenter);
    CFStringRef msg = CFStringCreateWithCString(nullptr, "Headline", kCFStringEncodingUTF8);
    CFStringRef ok = CFStringCreateWithCString(nullptr, "ok", kCFStringEncodingUTF8);
    CFStringRef cancel = CFStringCreateWithCString(nullptr, "Cancel", kCFStringEncodingUTF8);
    AlertStdCFStringAlertParamRec param{1, true, false, ok, cancel, nullptr, 1, 2, 0, 0};
    DialogRef alert = nullptr;
    ASSERT_EQ(CreateStandardAlert(kAlertCautionAlert, msg, nullptr, &param, &alert), noErr);
    DialogItemIndex hit = 0;
    ASSERT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_EQ(hit, 2);
    EXPECT_EQ(gSeen.type, kAlertCautionAlert);
    EXPECT_EQ(gSeenMessage, "Headline");
    EXPECT_EQ(gSeen.defaultButton, 1);
    // The presenter is shared by the process, so the earlier one goes back for later tests.
    SetAlertPresenter(previous);
    CFRelease(msg);
    CFRelease(ok);
    CFRelease(cancel);
}
