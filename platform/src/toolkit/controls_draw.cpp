// controls_draw.cpp - the standard controls: how each kind is drawn and
// where it is hit. Push button (the default one filled), slider, static
// text (wrapped to its width), check box, choice, group box.
#include <algorithm>
#include <string>
#include <vector>

#include "../base/CFObject.h"
#include "ToolkitImpl.h"

namespace {

const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kEdge{0x8080, 0x8080, 0x8080};
const RGBColor kFace{0xFAFA, 0xFAFA, 0xFAFA};
const RGBColor kPressed{0xC4C4, 0xC4C4, 0xC4C4};
const RGBColor kAccent{0x2A2A, 0x6A6A, 0xD4D4};
// Also used as the border of an active default button and of a checked box, not just for the
// pressed fill.
const RGBColor kAccentPressed{0x1C1C, 0x4848, 0x9C9C};
const RGBColor kTrack{0xC8C8, 0xC8C8, 0xC8C8};
const RGBColor kDimText{0x9090, 0x9090, 0x9090};

// Slider geometry uses half of this as a margin at both ends, so the thumb never sticks out of the
// bounds. Drawing and hit calculations must share the value.
constexpr int kSliderThumb = 16;  // diameter
constexpr int kBoxSize = 14;      // check box and radio circle

// Saves and restores everything a control's drawing changes.
struct PortState {
    CGrafPtr port;
    GDHandle device;
    RGBColor fore, back;
    Rect clip;
    explicit PortState(OpaqueWindowPtr* w) {
        // The caller's port is recorded before switching. The colours and clip are read after the
        // switch, so they belong to the window's port.
        GetGWorld(&port, &device);
        SetGWorld(w->port, nullptr);
        GetForeColor(&fore);
        GetBackColor(&back);
        GetClip(&clip);
        // Each control starts from plain 12-point text; drawing code that wants bold turns it on
        // itself.
        TextSize(12);
        TextFace(0);
    }
    ~PortState() {
        // Colours, clip and pen go back while the window's port is still current. Switching to the
        // caller's port first would apply them to the wrong port.
        RGBForeColor(&fore);
        RGBBackColor(&back);
        ClipRect(&clip);
        PenNormal();
        SetGWorld(port, device);
    }
};

// The inactive states are nonzero highlights too, so a test for "pressed" has to combine hilite >
// 0 with this function.
bool inactive(const OpaqueControlRef* c) {
    return c->hilite == kControlInactivePart || c->hilite == kControlDisabledPart;
}

void fill(const Rect& r, const RGBColor& color) {
    RGBForeColor(&color);
    PaintRect(&r);
}

void frame(const Rect& r, const RGBColor& color) {
    RGBForeColor(&color);
    FrameRect(&r);
}

// Controls keep Mac Roman text; the text layer draws UTF-8.
void text(const std::string& macRoman, int h, int v, const RGBColor& color) {
    const std::string s = platform::MacRomanToUtf8(
        reinterpret_cast<const unsigned char*>(macRoman.data()), macRoman.size());
    RGBForeColor(&color);
    MoveTo(int16_t(h), int16_t(v));
    // The byte count is a 16-bit argument, so longer text is cut at 32767 bytes.
    DrawText(s.data(), 0, int16_t(std::min<size_t>(s.size(), 32767)));
}

int width(const std::string& macRoman) {
    // Converts and limits exactly as text() does, so the measured width matches what is drawn. The
    // result depends on the size and face set in the current port.
    const std::string s = platform::MacRomanToUtf8(
        reinterpret_cast<const unsigned char*>(macRoman.data()), macRoman.size());
    return TextWidth(s.data(), 0, int16_t(std::min<size_t>(s.size(), 32767)));
}

// Baseline that centres one line of text vertically in [top, bottom).
int centredBaseline(int top, int bottom) {
    FontInfo fi;
    GetFontInfo(&fi);
    // With top 100, bottom 120, ascent 11 and descent 3 the baseline is 100 + (20 + 11 - 3) / 2 =
    // 114. The text then covers 103 to 117, leaving 3 pixels on either side.
    return top + (bottom - top + fi.ascent - fi.descent) / 2;
}

void drawPushButton(const OpaqueControlRef* c) {
    const bool pressed = c->hilite > 0 && !inactive(c);
    const bool accent = c->isDefault && !inactive(c);
    Rect r = c->bounds;
    fill(r, accent ? (pressed ? kAccentPressed : kAccent) : (pressed ? kPressed : kFace));
    frame(r, accent ? kAccentPressed : kEdge);
    const RGBColor& ink = inactive(c) ? kDimText : accent ? kWhite : kBlack;
    // Bold has to be on before the label is measured, or the centring would use the narrower plain
    // width.
    if (accent || c->bold) TextFace(1);
    const int w = width(c->text);
    // A label wider than the button is still centred and loses both ends to the clip.
    ClipRect(&r);
    text(c->text, (r.left + r.right - w) / 2, centredBaseline(r.top, r.bottom), ink);
}

// Turns the value into the x of the thumb's centre. With left 10, right 126 and a range of 0 to
// 100, the span is 116 - 16 = 100, so value 25 lies at 10 + 8 + 25 = 43.
int thumbCentre(const OpaqueControlRef* c) {
    const int r = kSliderThumb / 2;
    // At least 1, even for a slider narrower than its thumb; SliderValueAt divides by the same
    // quantity.
    const int span = std::max(1, c->bounds.right - c->bounds.left - 2 * r);
    // Widened to 64 bits because the distance between two 32-bit limits, and its product with the
    // span, can exceed 32 bits. An empty range puts the thumb at the left end.
    const int64_t range = int64_t(c->maximum) - c->minimum;
    const int64_t off = range > 0 ? (int64_t(c->value) - c->minimum) * span / range : 0;
    return c->bounds.left + r + int(off);
}

void drawSlider(const OpaqueControlRef* c) {
    const Rect& b = c->bounds;
    const int mid = (b.top + b.bottom) / 2;
    const int x = thumbCentre(c);
    const int r = kSliderThumb / 2;
    const Rect track{int16_t(mid - 2), int16_t(b.left + r), int16_t(mid + 2), int16_t(b.right - r)};
    Rect done = track;
    done.right = int16_t(x);
    fill(track, kTrack);
    // The accent part runs from the left end to the thumb's centre, and the knob painted
    // afterwards covers its edge. An inactive slider shows the bare track.
    if (!inactive(c)) fill(done, kAccent);
    Rect knob{int16_t(mid - r), int16_t(x - r), int16_t(mid + r), int16_t(x + r)};
    RGBForeColor(c->hilite > 0 && !inactive(c) ? &kPressed : &kWhite);
    PaintOval(&knob);
    RGBForeColor(&kEdge);
    FrameOval(&knob);
}

// Greedy word wrap into a width; explicit newlines break too.
std::vector<std::string> wrapLines(const std::string& s, int maxWidth) {
    // Lines are measured with the current font, so callers set size and face first. If "one two
    // three" is too wide but "one two" fits, the line is cut at index 7, the space is skipped and
    // "three" starts at index 8.
    std::vector<std::string> lines;
    size_t pos = 0;
    for (;;) {
        size_t end = s.find('\n', pos);
        if (end == std::string::npos) end = s.size();
        std::string line = s.substr(pos, end - pos);
        // Shorten the line to the last space that fits.
        while (width(line) > maxWidth) {
            const size_t space = line.find_last_of(' ');
            // A single word wider than the limit has no usable space to break at and stays whole,
            // to be clipped when drawn.
            if (space == std::string::npos || space == 0) break;
            line.resize(space);
        }
        pos += line.size();
        lines.push_back(std::move(line));
        while (pos < s.size() && s[pos] == ' ') ++pos;
        // Only one newline is taken per line, so "a\n\nb" yields "a", an empty line and "b".
        if (pos < s.size() && s[pos] == '\n') ++pos;
        // Tested after a line has been stored: empty text gives one empty line, and a final
        // newline adds no further line.
        if (pos >= s.size()) break;
    }
    return lines;
}

void drawStaticText(const OpaqueControlRef* c) {
    const Rect& b = c->bounds;
    ClipRect(&b);
    // Set before the font is measured and the text is wrapped, since both depend on the face.
    if (c->bold) TextFace(1);
    FontInfo fi;
    GetFontInfo(&fi);
    const int lineHeight = fi.ascent + fi.descent + fi.leading;
    int v = b.top + fi.ascent;
    const RGBColor& ink = inactive(c) ? kDimText : kBlack;
    for (const std::string& line : wrapLines(c->text, b.right - b.left)) {
        // Stops at the first line that would start below the bounds. A line that only partly fits
        // is still drawn and clipped.
        if (v - fi.ascent >= b.bottom) break;
        text(line, b.left, v, ink);
        v += lineHeight;
    }
}

Rect boxAt(int left, int top, int bottom) {
    // Centres the box vertically: between 100 and 120 it covers 103 to 117. Check boxes and
    // choices both use it.
    const int y = (top + bottom - kBoxSize) / 2;
    return Rect{int16_t(y), int16_t(left), int16_t(y + kBoxSize), int16_t(left + kBoxSize)};
}

void drawCheckBox(const OpaqueControlRef* c) {
    const Rect& b = c->bounds;
    ClipRect(&b);
    const Rect box = boxAt(b.left, b.top, b.bottom);
    const bool on = c->value != 0;
    // The pressed fill wins over the checked one, so holding the button is visible in both states.
    fill(box, c->hilite > 0 && !inactive(c) ? kPressed : on && !inactive(c) ? kAccent : kWhite);
    frame(box, on && !inactive(c) ? kAccentPressed : kEdge);
    if (on) {
        RGBForeColor(inactive(c) ? &kDimText : &kWhite);
        PenSize(2, 2);
        // The tick's points are offsets into the 14-pixel box and need adjusting if kBoxSize
        // changes.
        MoveTo(int16_t(box.left + 3), int16_t(box.top + 6));
        LineTo(int16_t(box.left + 5), int16_t(box.top + 9));
        LineTo(int16_t(box.left + 10), int16_t(box.top + 3));
        PenNormal();
    }
    text(c->text, box.right + 6, centredBaseline(b.top, b.bottom), inactive(c) ? kDimText : kBlack);
}

int choiceItemWidth(const OpaqueControlRef* c) {
    // Equal shares of the width, never below 1, because ChoiceItemAt divides by it. Three items in
    // 100 pixels get 33 each, and the last item takes the pixel left over.
    return std::max<int>(1,
                         (c->bounds.right - c->bounds.left) / std::max<size_t>(1, c->items.size()));
}

void drawChoice(const OpaqueControlRef* c) {
    const Rect& b = c->bounds;
    ClipRect(&b);
    const int w = choiceItemWidth(c);
    for (size_t i = 0; i < c->items.size(); ++i) {
        // Options count from 1 in the value, in the highlight and in the part code; a value of 0
        // therefore marks none of them.
        const int item = int(i) + 1;
        const int left = b.left + int(i) * w;
        const Rect circle = boxAt(left, b.top, b.bottom);
        RGBForeColor(c->hilite == item && !inactive(c) ? &kPressed : &kWhite);
        PaintOval(&circle);
        RGBForeColor(&kEdge);
        FrameOval(&circle);
        if (c->value == item) {
            Rect dot = circle;
            InsetRect(&dot, 4, 4);
            RGBForeColor(inactive(c) ? &kDimText : &kAccent);
            PaintOval(&dot);
        }
        text(c->items[i], circle.right + 5, centredBaseline(b.top, b.bottom),
             inactive(c) ? kDimText : kBlack);
    }
}

void drawGroupBox(const OpaqueControlRef* c) {
    FontInfo fi;
    GetFontInfo(&fi);
    Rect r = c->bounds;
    // The frame's top edge is lowered by half a text line, so that the title sits across it.
    r.top = int16_t(r.top + (fi.ascent + fi.descent) / 2);
    frame(r, kEdge);
    if (c->text.empty()) return;
    TextFace(1);
    // Allows 4 pixels on each side of the title. With left 10 and a title 40 wide, the patch runs
    // from 18 to 66 and the text from 22 to 62. Filling the patch interrupts the frame behind the
    // title.
    const Rect label{c->bounds.top, int16_t(c->bounds.left + 8),
                     int16_t(c->bounds.top + fi.ascent + fi.descent),
                     int16_t(c->bounds.left + 16 + width(c->text))};
    fill(label, toolkit::kWindowGround);
    text(c->text, label.left + 4, c->bounds.top + fi.ascent, kBlack);
}

}  // namespace

namespace toolkit {

void DrawStandardControl(OpaqueControlRef* c) {
    // Lives until the function returns, so the port is restored after any of the cases. A group
    // box skips the ground fill below because its bounds may enclose other controls, which the
    // fill would wipe out.
    PortState saved(c->owner);
    // The ground first, so a changed label or a moved thumb leaves nothing behind.
    if (c->kind != kToolkitGroupBox) fill(c->bounds, toolkit::kWindowGround);
    switch (c->kind) {
        case kToolkitPushButton: drawPushButton(c); break;
        case kToolkitSlider: drawSlider(c); break;
        case kToolkitStaticText: drawStaticText(c); break;
        case kToolkitCheckBox: drawCheckBox(c); break;
        case kToolkitChoice: drawChoice(c); break;
        case kToolkitGroupBox: drawGroupBox(c); break;
        default: break;
    }
}

ControlPartCode StandardHitTest(OpaqueControlRef* c, Point where) {
    if (!PtInRect(where, &c->bounds)) return 0;
    switch (c->kind) {
        case kToolkitPushButton: return kControlButtonPart;
        case kToolkitCheckBox: return kControlCheckBoxPart;
        case kToolkitSlider: return kControlIndicatorPart;
        // For a choice the part code is the option number itself, which pressControl later stores
        // as the value.
        case kToolkitChoice: return ControlPartCode(ChoiceItemAt(c, where));
        default: return 0;
    }
}

int32_t SliderValueAt(const OpaqueControlRef* c, int16_t h) {
    const int r = kSliderThumb / 2;
    const int span = std::max(1, c->bounds.right - c->bounds.left - 2 * r);
    // A position beyond either end counts as that end, so dragging past the slider gives exactly
    // its minimum or maximum.
    const int off = std::clamp(h - (c->bounds.left + r), 0, span);
    // With a range of 0 to 10 over 100 pixels, offset 26 gives (10 * 26 * 2 + 100) / 200 = 3, the
    // value nearest to 2.6.
    const int64_t range = int64_t(c->maximum) - c->minimum;
    // Rounded to the nearest value, so every value can be reached.
    return int32_t(c->minimum + (range * off * 2 + span) / (2 * int64_t(span)));
}

int16_t SliderThumbPlace(const OpaqueControlRef* c) { return int16_t(thumbCentre(c)); }

// The reverse of SliderValueAt. It can fail when there are more values than pixels: with 0 to 1000
// over 100 pixels only multiples of 10 can be hit, so 5 answers false and leaves *h untouched.
bool SliderPlaceOf(const OpaqueControlRef* c, int32_t value, int16_t* h) {
    const int r = kSliderThumb / 2;
    const int span = std::max(1, c->bounds.right - c->bounds.left - 2 * r);
    const int64_t range = int64_t(c->maximum) - c->minimum;
    const int guess =
        c->bounds.left + r +
        int(range > 0 ? ((int64_t(value) - c->minimum) * span + range / 2) / range : 0);
    // The nearest place that rounds to the value, looking out from the guess.
    for (int d = 0; d <= span; ++d)
        for (int place : {guess - d, guess + d})
            if (place >= c->bounds.left + r && place <= c->bounds.left + r + span &&
                SliderValueAt(c, int16_t(place)) == value) {
                *h = int16_t(place);
                return true;
            }
    return false;
}

bool ChoicePlaceOf(const OpaqueControlRef* c, int32_t item, Point* where) {
    if (item < 1 || size_t(item) > c->items.size()) return false;
    const int w = choiceItemWidth(c);
    const int left = c->bounds.left + (item - 1) * w;
    // The last option reaches to the right edge, matching the way ChoiceItemAt assigns the
    // leftover pixels.
    const int right = size_t(item) == c->items.size() ? c->bounds.right : left + w;
    *where = Point{int16_t((c->bounds.top + c->bounds.bottom) / 2), int16_t((left + right) / 2)};
    // Confirmed by a real hit test, because with more options than pixels the computed point can
    // fall outside the bounds.
    return ChoiceItemAt(c, *where) == item;
}

int WrappedLineCount(const std::string& macRomanText, int maxWidth, bool bold) {
    CGrafPtr port;
    GDHandle device;
    GetGWorld(&port, &device);
    // The same size that PortState sets for drawing, so the count agrees with the lines
    // drawStaticText produces for the same width and face.
    TextSize(12);
    TextFace(bold ? 1 : 0);
    const int n = int(wrapLines(macRomanText, maxWidth).size());
    TextFace(0);
    return n;
}

int TextLineHeight() {
    TextSize(12);
    FontInfo fi;
    GetFontInfo(&fi);
    // The same sum drawStaticText uses to step from one line to the next.
    return fi.ascent + fi.descent + fi.leading;
}

int32_t ChoiceItemAt(const OpaqueControlRef* c, Point where) {
    if (!PtInRect(where, &c->bounds) || c->items.empty()) return 0;
    const int i = (where.h - c->bounds.left) / choiceItemWidth(c);
    // The upper limit gives leftover pixels to the last option: with three options in 100 pixels,
    // offset 99 gives 99 / 33 = 3, which is held to index 2 and reported as option 3.
    return std::min<int>(i, int(c->items.size()) - 1) + 1;
}

}  // namespace toolkit
