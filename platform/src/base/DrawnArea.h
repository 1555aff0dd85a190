// DrawnArea.h - the parts of a window's port that drawing changed since
// the screen last showed them, as a few rectangles, so that a backend
// copies and uploads only those and not the whole window at every step.
#ifndef PLATFORM_DRAWNAREA_H
#define PLATFORM_DRAWNAREA_H

#include <algorithm>
#include <cstdint>

#include "platform/QuickDraw.h"

namespace platform {

class DrawnArea {
public:
    static constexpr int kMaxRects = 4;

    // Adds [left, right) x [top, bottom); an empty area adds nothing.
    void Add(int left, int top, int right, int bottom) {
        if (right <= left || bottom <= top) return;
        // The common case first: the span lies in or next to the area the
        // last one grew (the rows of one fill, the pixels of one glyph).
        if (count_ > 0 && touches(rects_[last_], left, top, right, bottom)) {
            grow(last_, left, top, right, bottom);
            return;
        }
        for (int i = 0; i < count_; ++i)
            if (touches(rects_[i], left, top, right, bottom)) {
                grow(i, left, top, right, bottom);
                return;
            }
        if (count_ < kMaxRects) {
            rects_[count_] = Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
            last_ = count_++;
            return;
        }
        // Full: the rectangle that grows least takes it.
        int best = 0;
        int64_t bestGrowth = INT64_MAX;
        for (int i = 0; i < count_; ++i) {
            const Rect& r = rects_[i];
            const int64_t grown =
                area(std::min<int>(r.left, left), std::min<int>(r.top, top),
                     std::max<int>(r.right, right), std::max<int>(r.bottom, bottom)) -
                area(r.left, r.top, r.right, r.bottom);
            if (grown < bestGrowth) {
                bestGrowth = grown;
                best = i;
            }
        }
        grow(best, left, top, right, bottom);
    }
    void Add(const Rect& r) { Add(r.left, r.top, r.right, r.bottom); }

    bool Empty() const { return count_ == 0; }
    int Count() const { return count_; }
    const Rect* Rects() const { return rects_; }
    void Clear() { count_ = last_ = 0; }

private:
    static int64_t area(int left, int top, int right, int bottom) {
        return int64_t(right - left) * (bottom - top);
    }
    // Overlapping or sharing an edge.
    static bool touches(const Rect& r, int left, int top, int right, int bottom) {
        return left <= r.right && right >= r.left && top <= r.bottom && bottom >= r.top;
    }
    void grow(int i, int left, int top, int right, int bottom) {
        Rect& r = rects_[i];
        r = Rect{int16_t(std::min<int>(r.top, top)), int16_t(std::min<int>(r.left, left)),
                 int16_t(std::max<int>(r.bottom, bottom)), int16_t(std::max<int>(r.right, right))};
        last_ = i;
        // The grown rectangle may now reach another one: they become one.
        for (int j = 0; j < count_; ++j)
            if (j != i && touches(rects_[j], r.left, r.top, r.right, r.bottom)) {
                const Rect other = rects_[j];
                rects_[j] = rects_[--count_];
                if (i == count_) i = j;
                last_ = i;
                grow(i, other.left, other.top, other.right, other.bottom);
                return;
            }
    }

    Rect rects_[kMaxRects]{};
    int count_ = 0;
    int last_ = 0;
};

}  // namespace platform

#endif
