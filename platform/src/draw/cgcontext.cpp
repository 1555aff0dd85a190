// cgcontext.cpp - drawing contexts over pixels: bitmap contexts and
// contexts on ports, their state, clearing, filling and images.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "../base/CFObject.h"
#include "../base/PortImpl.h"
#include "platform/CGContext.h"
#include "platform/Testing.h"

namespace {

// Draws rectangles and images into four-byte pixels (alpha, red, green, blue) through a transform
// and a clip kept in each context. The pixels belong to the caller, to the context itself or to a
// port. Clearing, filling and images all pass through prepareCoverage, which turns a rectangle
// into a box of device pixels and steps through a sampling space; pixels whose centre falls inside
// are then written. Coordinates have y upwards while rows count from the top, so candidatePixels
// and prepareCoverage flip between them. Only the counters are atomic: drawing in one context is
// not locked.
std::atomic<int64_t> gLiveContexts{0};

// x' = a x + c y + tx, y' = b x + d y + ty, in double for the inner loops.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // This transform applied after `inner`.
    Affine after(const Affine& inner) const {
        // The inner transform reaches a point first. A translation by 10 followed by a scale of 2
        // therefore takes x = 3 to 6 and then to 16.
        return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    bool invert(Affine& out) const {
        const double det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0, has no way back; out is then
        // left unchanged. Tiny scales count too: 1e-7 on both axes gives a determinant of 1e-14.
        if (std::fabs(det) < 1e-12) return false;
        out = {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
        return true;
    }
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
};

// Device pixels [col0, col1) x [row0, row1), rows counted from the top.
struct PixelBox {
    int col0 = 0, row0 = 0, col1 = 0, row1 = 0;
    bool empty() const { return col1 <= col0 || row1 <= row0; }
    // Boxes that do not overlap give an end before the start, so test empty() before using the
    // result's width or height.
    PixelBox meet(const PixelBox& o) const {
        return {std::max(col0, o.col0), std::max(row0, o.row0), std::min(col1, o.col1),
                std::min(row1, o.row1)};
    }
};

// Everything that saving and restoring covers. The clip starts empty, so whoever creates a context
// must set it before anything can be drawn.
struct GState {
    Affine ctm;
    PixelBox clip;
    double fill[4] = {0, 0, 0, 1};  // premultiplied, 0..1
};

}  // namespace

struct CGColorSpace : platform::CFObject {};

struct CGContext : platform::CFObject {
    CGContext() { ++gLiveContexts; }
    ~CGContext() override { --gLiveContexts; }
    // The first byte of the top row. Unless ownPixels is set the memory is borrowed and must
    // outlive all drawing.
    uint8_t* data = nullptr;
    // Set only when the creator supplied no memory; freed with the context.
    std::unique_ptr<uint8_t[]> ownPixels;
    int width = 0, height = 0;
    size_t rowBytes = 0;
    bool opaque = false;      // alpha skipped: pixels stay opaque
    CGrafPtr port = nullptr;  // for a context on a port
    bool ended = false;       // its port context was ended: draws nothing
    GState state;
    std::vector<GState> saved;

    // Not range-checked: callers stay inside the clip, which is set within width x height and
    // afterwards only narrowed or restored. The casts keep the offset from being computed in int.
    uint8_t* pixel(int col, int row) { return data + size_t(row) * rowBytes + size_t(col) * 4; }
    bool drawable() const { return data && !ended; }
};

namespace {

constexpr double kSnap = 1e-4;

// Sample positions within a hair of a pixel edge sit on it, so that turns
// by quarter turns, whose sines are not exactly 0 or 1 in float, place
// pixels exactly.
double snap(double x) {
    // 0.99996 becomes 1, while 0.9998 stays as it is.
    const double r = std::round(x);
    return std::fabs(x - r) < kSnap ? r : x;
}

// Turns negative sizes into the same area with positive ones: x 10 with width -4 becomes x 6 with
// width 4.
CGRect standardized(CGRect r) {
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

// The device pixels a transformed rectangle may touch, within the clip.
PixelBox candidatePixels(const CGContext* ctx, const CGRect& r) {
    const double xs[2] = {r.origin.x, double(r.origin.x) + r.size.width};
    const double ys[2] = {r.origin.y, double(r.origin.y) + r.size.height};
    // All four corners are transformed, since under a rotation any of them may be the outermost;
    // the result is their bounding box.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (double x : xs)
        for (double y : ys) {
            double dx, dy;
            ctx->state.ctm.apply(x, y, dx, dy);
            minX = std::min(minX, dx);
            maxX = std::max(maxX, dx);
            minY = std::min(minY, dy);
            maxY = std::max(maxY, dy);
        }
    // Converting a double outside int's range is undefined, so large values are limited first.
    auto clampInt = [](double v) { return int(std::clamp(v, -1e9, 1e9)); };
    // The highest y gives the first row: in a context 100 high, y from 10 to 30 covers rows 70 to
    // 90. Rounding outwards keeps partly touched pixels, which the centre test sorts out later.
    PixelBox box{clampInt(std::floor(minX)), clampInt(std::floor(ctx->height - maxY)),
                 clampInt(std::ceil(maxX)), clampInt(std::ceil(ctx->height - minY))};
    return box.meet(ctx->state.clip);
}

// Where a transformed rectangle lands: the candidate device pixels and the
// way back from a device pixel's centre to the rectangle's sampling space
// of sw x sh units, (0, 0) at its top-left.
struct Coverage {
    PixelBox box;
    double u0 = 0, v0 = 0;      // sampling position of the centre of (box.col0, box.row0)
    double uCol = 0, vCol = 0;  // change per device column
    double uRow = 0, vRow = 0;  // change per device row
    double sw = 0, sh = 0;
    bool axisAligned = false;  // u depends on the column only, v on the row only
};

// Returns false when there is nothing to draw: no usable context, an empty rectangle, a transform
// without an inverse or no pixel within the clip. Use c only after true.
bool prepareCoverage(const CGContext* ctx, CGRect rect, double sw, double sh, Coverage& c) {
    rect = standardized(rect);
    if (!ctx || !ctx->drawable() || rect.size.width <= 0 || rect.size.height <= 0) return false;
    Affine inverse;
    if (!ctx->state.ctm.invert(inverse)) return false;
    c.box = candidatePixels(ctx, rect);
    if (c.box.empty()) return false;
    // Sampling units per unit of the rectangle: an image 64 pixels wide in a rectangle 32 wide
    // gives kx = 2.
    const double kx = sw / rect.size.width, ky = sh / rect.size.height;
    const double top = double(rect.origin.y) + rect.size.height;
    double qx, qy;
    // The centre of the first pixel, taken back to the rectangle's coordinates. With height 100
    // and row0 70, its device y is 29.5.
    inverse.apply(c.box.col0 + 0.5, ctx->height - c.box.row0 - 0.5, qx, qy);
    c.u0 = (qx - rect.origin.x) * kx;
    c.v0 = (top - qy) * ky;
    c.uCol = inverse.a * kx;
    // v grows downwards from the top edge while y grows upwards, hence the changed sign. For vRow
    // the two reversals, of v and of the row direction, cancel out.
    c.vCol = -inverse.b * ky;
    c.uRow = -inverse.c * kx;  // a row down is device y - 1
    c.vRow = inverse.d * ky;
    c.sw = sw;
    c.sh = sh;
    // True for moves, scales, mirrorings and half turns. A quarter turn makes u depend on the row
    // and takes the general path.
    c.axisAligned = std::fabs(c.vCol) < 1e-9 && std::fabs(c.uRow) < 1e-9;
    return true;
}

// The far edges are excluded, so of two rectangles sharing an edge under the same transform only
// one paints a pixel centred on it.
inline bool inside(const Coverage& c, double su, double sv) {
    return su >= 0 && su < c.sw && sv >= 0 && sv < c.sh;
}

// Calls f(pixel, u, v) for every pixel whose centre lies inside the
// transformed rectangle, (u, v) being that centre in the sampling space.
template <class F>
void forEachCoveredPixel(CGContext* ctx, const Coverage& c, F&& f) {
    for (int row = c.box.row0; row < c.box.row1; ++row) {
        const int dr = row - c.box.row0;
        // Each row starts afresh from u0 and v0, so rounding from the repeated additions does not
        // build up from row to row.
        double u = c.u0 + dr * c.uRow, v = c.v0 + dr * c.vRow;
        uint8_t* p = ctx->pixel(c.box.col0, row);
        for (int col = c.box.col0; col < c.box.col1; ++col, p += 4, u += c.uCol, v += c.vCol) {
            // Only copies are snapped; the running u and v keep their exact steps.
            const double su = snap(u), sv = snap(v);
            if (inside(c, su, sv)) f(p, su, sv);
        }
    }
}

template <class F>
void forEachCoveredPixel(CGContext* ctx, CGRect rect, double sw, double sh, F&& f) {
    Coverage c;
    if (prepareCoverage(ctx, rect, sw, sh, c)) forEachCoveredPixel(ctx, c, f);
}

// The cast rounds towards zero, so negative fractions need the correction: -0.5 gives 0, which is
// greater, and becomes -1. x must fit in an int.
inline int fastFloor(double x) {
    const int i = int(x);
    return x < i ? i - 1 : i;
}

// One axis of a bilinear sample: the two pixels either side of a sampling
// position (pixel centres at half units, edges extended) and the weight of
// the second, 0..256.
struct Tap {
    int i0 = 0, i1 = 0, w = 0;
};

// For s = 2.25 and n = 4, x is 1.75, so pixels 1 and 2 are mixed with weight 192 of 256 on the
// second. At s = 0.2 both indices are clamped to 0 and the edge pixel is repeated. n must be at
// least 1.
inline Tap tapAt(double s, int n) {
    const double x = s - 0.5;
    const int f = fastFloor(x);
    Tap t;
    t.w = int((x - f) * 256.0 + 0.5);
    t.i0 = std::clamp(f, 0, n - 1);
    t.i1 = std::clamp(f + 1, 0, n - 1);
    return t;
}

// Premultiplied source over the destination.
inline void compositeOver(uint8_t* d, const unsigned s[4], bool opaque) {
    if (s[0] >= 255) {
        d[0] = 255;
        d[1] = uint8_t(s[1]);
        d[2] = uint8_t(s[2]);
        d[3] = uint8_t(s[3]);
        return;
    }
    // Adding 127 before dividing rounds to nearest. Red 128 at alpha 128 over red 255 gives 128 +
    // 127 = 255. The cap on the colours stops a channel larger than its alpha from wrapping round.
    const unsigned keep = 255 - s[0];
    d[0] = opaque ? 255 : uint8_t(s[0] + (d[0] * keep + 127) / 255);
    for (int i = 1; i < 4; ++i) d[i] = uint8_t(std::min(255u, s[i] + (d[i] * keep + 127) / 255));
}

CGContext* newContext() { return new (std::nothrow) CGContext; }

}  // namespace

extern "C" {

const CGAffineTransform CGAffineTransformIdentity = {1, 0, 0, 1, 0, 0};

CGPoint CGPointMake(CGFloat x, CGFloat y) { return CGPoint{x, y}; }
CGSize CGSizeMake(CGFloat width, CGFloat height) { return CGSize{width, height}; }
CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRect{{x, y}, {width, height}};
}
// Compares areas, so a rectangle given with negative sizes equals its positive form; the numbers
// must match exactly.
bool CGRectEqualToRect(CGRect r1, CGRect r2) {
    r1 = standardized(r1);
    r2 = standardized(r2);
    return r1.origin.x == r2.origin.x && r1.origin.y == r2.origin.y &&
           r1.size.width == r2.size.width && r1.size.height == r2.size.height;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) { return new (std::nothrow) CGColorSpace; }
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space) {
    if (space) space->refs.fetch_add(1);
    return space;
}
void CGColorSpaceRelease(CGColorSpaceRef space) {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (space && space->refs.fetch_sub(1) == 1) delete space;
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space,
                                   CGBitmapInfo bitmapInfo) {
    const CGBitmapInfo alpha = bitmapInfo & kCGBitmapAlphaInfoMask;
    const CGBitmapInfo order = bitmapInfo & kCGBitmapByteOrderMask;
    if (!space || bitsPerComponent != 8 || width == 0 || height == 0) return nullptr;
    // Checked before the multiplication by 4 and the casts to int below, so neither can overflow.
    if (width > 32767 || height > 32767) return nullptr;
    if (alpha != kCGImageAlphaPremultipliedFirst && alpha != kCGImageAlphaNoneSkipFirst)
        return nullptr;
    // Both accepted orders put alpha, red, green and blue in memory in that sequence, the only
    // layout the drawing code writes.
    if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big) return nullptr;
    // Zero asks for rows without padding: a width of 10 gives 40 bytes.
    if (bytesPerRow == 0) bytesPerRow = width * 4;
    if (bytesPerRow < width * 4) return nullptr;
    CGContext* ctx = newContext();
    if (!ctx) return nullptr;
    if (!data) {
        // The trailing parentheses zero the new pixels.
        ctx->ownPixels.reset(new (std::nothrow) uint8_t[bytesPerRow * height]());
        if (!ctx->ownPixels) {
            delete ctx;
            return nullptr;
        }
        data = ctx->ownPixels.get();
    }
    ctx->data = static_cast<uint8_t*>(data);
    ctx->width = int(width);
    ctx->height = int(height);
    ctx->rowBytes = bytesPerRow;
    ctx->opaque = alpha == kCGImageAlphaNoneSkipFirst;
    ctx->state.clip = PixelBox{0, 0, int(width), int(height)};
    return ctx;
}

CGImageRef CGBitmapContextCreateImage(CGContextRef ctx) {
    if (!ctx || !ctx->drawable()) return nullptr;
    return PlatformCreateImageFromPixels(ctx->data, size_t(ctx->width), size_t(ctx->height),
                                         ctx->rowBytes);
}

void* CGBitmapContextGetData(CGContextRef ctx) { return ctx ? ctx->data : nullptr; }
size_t CGBitmapContextGetWidth(CGContextRef ctx) { return ctx ? size_t(ctx->width) : 0; }
size_t CGBitmapContextGetHeight(CGContextRef ctx) { return ctx ? size_t(ctx->height) : 0; }
size_t CGBitmapContextGetBytesPerRow(CGContextRef ctx) { return ctx ? ctx->rowBytes : 0; }

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* contextPtr) {
    // The result is nulled before the other checks, so a caller that gets an error holds no stale
    // context.
    if (!contextPtr) return paramErr;
    *contextPtr = nullptr;
    if (!port || !port->pixMap.baseAddr) return paramErr;
    platform::ExposePixels(port);
    const Rect& b = port->pixMap.bounds;
    if (b.right <= b.left || b.bottom <= b.top) return paramErr;
    CGContext* ctx = newContext();
    if (!ctx) return memFullErr;
    ctx->data = reinterpret_cast<uint8_t*>(port->pixMap.baseAddr);
    ctx->width = b.right - b.left;
    ctx->height = b.bottom - b.top;
    ctx->rowBytes = size_t(port->pixMap.rowBytes);
    ctx->port = port;
    const Rect& c = port->clipRect;
    // Port coordinates become columns and rows by taking off the bounds' corner: with bounds
    // starting at 100, a clip starting at 120 begins at column 20.
    ctx->state.clip =
        PixelBox{c.left - b.left, c.top - b.top, c.right - b.left, c.bottom - b.top}.meet(
            PixelBox{0, 0, ctx->width, ctx->height});
    // What the context draws is not followed pixel by pixel: all it may reach counts.
    port->drawn.Add(std::max(c.left, b.left), std::max(c.top, b.top), std::min(c.right, b.right),
                    std::min(c.bottom, b.bottom));
    *contextPtr = ctx;
    return noErr;
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* contextPtr) {
    // A context can be ended only with the port it was begun on; otherwise nothing changes.
    if (!contextPtr || !*contextPtr || !port || (*contextPtr)->port != port) return paramErr;
    CGContext* ctx = *contextPtr;
    // Set before the release, since others may have retained the context while the pixels belong
    // to the port.
    ctx->ended = true;  // a reference kept beyond this draws nothing
    *contextPtr = nullptr;
    CGContextRelease(ctx);
    return noErr;
}

CGContextRef CGContextRetain(CGContextRef ctx) {
    if (ctx) ctx->refs.fetch_add(1);
    return ctx;
}
void CGContextRelease(CGContextRef ctx) {
    if (ctx && ctx->refs.fetch_sub(1) == 1) delete ctx;
}
// Drawing writes straight into the pixels, so nothing is waiting to be flushed.
void CGContextFlush(CGContextRef) {}
void CGContextSynchronize(CGContextRef) {}

int64_t PlatformLiveContextCount(void) { return gLiveContexts.load(); }

void CGContextSaveGState(CGContextRef ctx) {
    if (ctx) ctx->saved.push_back(ctx->state);
}
void CGContextRestoreGState(CGContextRef ctx) {
    // A restore without a matching save is ignored.
    if (!ctx || ctx->saved.empty()) return;
    ctx->state = ctx->saved.back();
    ctx->saved.pop_back();
}

// The new transform acts before the existing ones, so it works in the coordinates current at the
// call.
void CGContextConcatCTM(CGContextRef ctx, CGAffineTransform t) {
    if (ctx) ctx->state.ctm = ctx->state.ctm.after(Affine{t.a, t.b, t.c, t.d, t.tx, t.ty});
}
void CGContextTranslateCTM(CGContextRef ctx, CGFloat tx, CGFloat ty) {
    if (ctx) ctx->state.ctm = ctx->state.ctm.after(Affine{1, 0, 0, 1, tx, ty});
}
void CGContextScaleCTM(CGContextRef ctx, CGFloat sx, CGFloat sy) {
    if (ctx) ctx->state.ctm = ctx->state.ctm.after(Affine{sx, 0, 0, sy, 0, 0});
}
void CGContextRotateCTM(CGContextRef ctx, CGFloat angle) {
    if (!ctx) return;
    const double c = std::cos(double(angle)), s = std::sin(double(angle));
    // With y upwards, a positive angle turns counterclockwise.
    ctx->state.ctm = ctx->state.ctm.after(Affine{c, s, -s, c, 0, 0});
}
CGAffineTransform CGContextGetCTM(CGContextRef ctx) {
    if (!ctx) return CGAffineTransformIdentity;
    const Affine& m = ctx->state.ctm;
    return CGAffineTransform{CGFloat(m.a), CGFloat(m.b),  CGFloat(m.c),
                             CGFloat(m.d), CGFloat(m.tx), CGFloat(m.ty)};
}

void CGContextClipToRect(CGContextRef ctx, CGRect rect) {
    if (!ctx) return;
    rect = standardized(rect);
    // The clip is kept in whole pixels, rounded outwards: x from 1.5 to 3.2 keeps columns 1 to 3.
    // A rotated rectangle clips to its bounding box. The result lies within the old clip, so only
    // a restore widens it.
    const PixelBox touched = candidatePixels(ctx, rect);
    ctx->state.clip = touched.empty() ? PixelBox{} : touched;
}

void CGContextSetRGBFillColor(CGContextRef ctx, CGFloat red, CGFloat green, CGFloat blue,
                              CGFloat alpha) {
    if (!ctx) return;
    const double a = std::clamp(double(alpha), 0.0, 1.0);
    // Stored in the pixels' byte order with the colours multiplied by alpha: full red at alpha 0.5
    // gives 0.5 for both alpha and red.
    ctx->state.fill[0] = a;
    ctx->state.fill[1] = std::clamp(double(red), 0.0, 1.0) * a;
    ctx->state.fill[2] = std::clamp(double(green), 0.0, 1.0) * a;
    ctx->state.fill[3] = std::clamp(double(blue), 0.0, 1.0) * a;
}

void CGContextClearRect(CGContextRef ctx, CGRect rect) {
    // Overwrites without blending; an opaque context gets opaque black. The 1 x 1 sampling space
    // serves only the inside test. A null context is turned away in prepareCoverage.
    forEachCoveredPixel(ctx, rect, 1.0, 1.0, [ctx](uint8_t* p, double, double) {
        const uint8_t clear[4] = {uint8_t(ctx->opaque ? 255 : 0), 0, 0, 0};
        std::memcpy(p, clear, 4);
    });
}

void CGContextFillRect(CGContextRef ctx, CGRect rect) {
    if (!ctx) return;
    unsigned s[4];
    // Rounded to nearest, so 0.5 becomes 128.
    for (int i = 0; i < 4; ++i) s[i] = unsigned(std::lround(ctx->state.fill[i] * 255.0));
    if (s[0] == 0) return;
    const bool opaque = ctx->opaque;
    forEachCoveredPixel(ctx, rect, 1.0, 1.0,
                        [&](uint8_t* p, double, double) { compositeOver(p, s, opaque); });
}

// Bilinear: the sample at (u, v) of the image's pixel grid.
void CGContextDrawImage(CGContextRef ctx, CGRect rect, CGImageRef image) {
    if (!ctx || !image) return;
    const int iw = int(CGImageGetWidth(image)), ih = int(CGImageGetHeight(image));
    const uint8_t* pixels = PlatformImagePixels(image);
    const size_t rowBytes = CGImageGetBytesPerRow(image);
    if (iw <= 0 || ih <= 0 || !pixels) return;
    Coverage c;
    // The sampling space is the image's own pixel grid, so u and v are positions in image pixels.
    if (!prepareCoverage(ctx, rect, iw, ih, c)) return;
    const bool opaque = ctx->opaque;
    auto blend = [ pixels, rowBytes, opaque ](uint8_t * p, const Tap& tx, const Tap& ty)
        __attribute__((always_inline)) {
        const uint8_t* r0 = pixels + size_t(ty.i0) * rowBytes;
        const uint8_t* r1 = pixels + size_t(ty.i1) * rowBytes;
        const uint8_t *p00 = r0 + tx.i0 * 4, *p10 = r0 + tx.i1 * 4;
        const uint8_t *p01 = r1 + tx.i0 * 4, *p11 = r1 + tx.i1 * 4;
        const unsigned wx = unsigned(tx.w), wy = unsigned(ty.w);
        // Across, then down, each step rounded back to 8 bits.
        auto mix = [](unsigned a, unsigned b, unsigned w) {
            // The weights add up to 256 and 128 rounds the shift: 64 and 192 with w = 64 give 96.
            // A weight of 256 returns b exactly.
            return (a * (256 - w) + b * w + 128) >> 8;
        };
        auto at = [&](int i) { return mix(mix(p00[i], p10[i], wx), mix(p01[i], p11[i], wx), wy); };
        const unsigned alpha = at(0);
        if (alpha == 255) {  // the usual case: opaque images
            p[0] = 255;
            p[1] = uint8_t(at(1));
            p[2] = uint8_t(at(2));
            p[3] = uint8_t(at(3));
            return;
        }
        // In an opaque context even a fully transparent sample goes on, which sets the pixel's
        // alpha byte to 255.
        if (alpha == 0 && !opaque) return;
        const unsigned s[4] = {alpha, at(1), at(2), at(3)};
        compositeOver(p, s, opaque);
    };

    // Here a column's horizontal tap is the same in every row, so it is worked out once instead of
    // for each pixel.
    if (c.axisAligned) {
        // Columns and rows each have their taps once.
        const int cols = c.box.col1 - c.box.col0;
        std::vector<Tap> colTaps(static_cast<size_t>(cols));
        std::vector<char> colIn(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i) {
            // Multiplied out rather than summed, so wide images gather no rounding error.
            const double su = snap(c.u0 + i * c.uCol);
            colIn[size_t(i)] = su >= 0 && su < c.sw;
            colTaps[size_t(i)] = tapAt(su, iw);
        }
        for (int row = c.box.row0; row < c.box.row1; ++row) {
            const double sv = snap(c.v0 + (row - c.box.row0) * c.vRow);
            // The row's centre lies above or below the image.
            if (sv < 0 || sv >= c.sh) continue;
            const Tap ty = tapAt(sv, ih);
            uint8_t* p = ctx->pixel(c.box.col0, row);
            for (int i = 0; i < cols; ++i, p += 4)
                if (colIn[size_t(i)]) blend(p, colTaps[size_t(i)], ty);
        }
        return;
    }
    // Under a rotation or skew u and v both change from pixel to pixel, so each pixel needs its
    // own two taps.
    forEachCoveredPixel(
        ctx, c, [&](uint8_t* p, double su, double sv) { blend(p, tapAt(su, iw), tapAt(sv, ih)); });
}

}  // extern "C"
