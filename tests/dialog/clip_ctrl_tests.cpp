// The preview control: its hit test, the move and resize rules, the track
// loop as the mouse drives it, and what it draws.
#include <cstring>

#include "../toolkit/toolkit_fixture.h"
#include "DialogFixture.h"
#include "TestImages.h"
#include "dialog/clipCTRL.h"
#include "dialog/colorCTRL.h"
#include "dialog/dlgUtils.h"
#include "dialog/pictCTRL.h"
#include "effect/DataHandling.h"
#include "effect/relrects.h"
#include "support/carbonmacros.h"

namespace {

// Takes the sides in x, y order and swaps them into the Rect's own top, left, bottom, right, so
// the tables below read as left, top, right, bottom.
Rect R(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    return Rect{top, left, bottom, right};
}
// A Point also stores the vertical value first; this takes the horizontal one first.
Point P(int16_t h, int16_t v) { return Point{v, h}; }

std::string Show(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Parts 1 to 4 are the top-left, top-right, bottom-left and bottom-right handles, 5 is the inside
// and 0 a miss. A handle reaches from 6 before its corner to 5 after it: for the corner at 100, 50
// that is 94 to 105 across, so 93 misses and 106 is already the inside.
TEST(ClipCtrl, HitTestFindsHandlesFirstThenTheRectangle) {
    const struct {
        Rect rect;
        int16_t h, v;
        ControlPartCode part;
    } cases[] = {
        {R(100, 50, 200, 150), 105, 55, 1},
        {R(100, 50, 200, 150), 106, 56, 5},
        {R(100, 50, 200, 150), 94, 44, 1},
        {R(100, 50, 200, 150), 93, 50, 0},
        {R(100, 50, 200, 150), 205, 155, 4},
        {R(100, 50, 200, 150), 206, 150, 0},
        {R(100, 50, 200, 150), 150, 100, 5},
        {R(100, 50, 200, 150), 195, 45, 2},
        {R(100, 50, 200, 150), 100, 150, 3},
        // A rectangle smaller than a handle: the top-left square wins.
        {R(100, 50, 110, 60), 105, 55, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHandleHit(c.rect, P(c.h, c.v)), c.part)
            << Show(c.rect) << " at " << c.h << "," << c.v;
}

// DragCorner and KeepImageProps read the workspace's configuration and
// preview control; a plain 360 x 240 control stands in for the preview.
class ClipGeometry : public ::testing::Test {
protected:
    // The workspace points at this fixture's own configuration and at a control in a real window,
    // since the code under test takes the proportions from that control's box.
    void SetUp() override {
        ResetConfig(&config_, true);
        workSpace_.theConfig = &config_;
        window_ = WindowFromLayout(R"(<nib><window name="w" title="t" bounds="0 0 400 300">
            <control kind="text" signature="Clip" id="1" bounds="20 10 380 250"/></window></nib>)");
        workSpace_.theFrameCtrl = ControlOf(window_, "Clip", 1);
    }
    void TearDown() override { DisposeWindow(window_); }
    pluginDataRec config_{};
    pluginWorkSpace workSpace_{};
    WindowRef window_ = nullptr;
};

// Opposite corners are mirrored with option: 20, 10 on the bottom right also moves the top left by
// -20, -10, from 100, 50 to 80, 40. A corner dragged past its opposite gives a rectangle with its
// sides in order again, not an inverted one.
TEST_F(ClipGeometry, CornersMoveWithOptionShiftAndTheKeptProportions) {
    const Rect frame = R(0, 0, 540, 360);
    // With shift the longer side leads. A 200 by 100 start widened by 40 is 240 wide, so 120 high,
    // and the 5 down is ignored. A 50 by 100 start made 150 high becomes 75 wide. With keepProps
    // as well, those 75 give 75 * 240 / 360 = 50 high.
    const struct {
        const char* what;
        ControlPartCode handle;
        Rect start;
        int16_t dx, dy;
        UInt32 modifiers;
        bool keepProps;
        Rect expected;
    } cases[] = {
        {"bottom-right", 4, R(100, 50, 200, 150), 20, 10, 0, false, R(100, 50, 220, 160)},
        {"bottom-right with option", 4, R(100, 50, 200, 150), 20, 10, optionKey, false,
         R(80, 40, 220, 160)},
        {"top-left", 1, R(100, 50, 200, 150), -10, 5, 0, false, R(90, 55, 200, 150)},
        {"top-right", 2, R(100, 50, 200, 150), 10, 10, 0, false, R(100, 60, 210, 150)},
        {"bottom-left", 3, R(100, 50, 200, 150), 10, 10, 0, false, R(110, 50, 200, 160)},
        {"top-left past bottom-right flips", 1, R(100, 50, 200, 150), 150, 130, 0, false,
         R(200, 150, 250, 180)},
        {"shift keeps the shape at mouse-down", 4, R(100, 50, 300, 150), 40, 5, shiftKey, false,
         R(100, 50, 340, 170)},
        {"shift with a top-left handle moves the bottom", 1, R(100, 50, 300, 150), -40, 30,
         shiftKey, false, R(60, 80, 300, 200)},
        {"shift on a tall rectangle moves the right edge", 4, R(100, 50, 150, 150), 10, 50,
         shiftKey, false, R(100, 50, 175, 200)},
        {"the preview's proportions", 4, R(100, 50, 200, 150), 50, 0, 0, true,
         R(100, 50, 250, 150)},
        {"shift first, then the preview's proportions", 4, R(100, 50, 150, 150), 10, 50, shiftKey,
         true, R(100, 50, 175, 100)},
        {"any other part leaves the rectangle", 5, R(100, 50, 200, 150), 20, 10, 0, false,
         R(100, 50, 200, 150)},
    };
    for (const auto& c : cases) {
        // Set for each case, as the configuration is shared by the whole table.
        config_.keepProps = c.keepProps;
        Rect r = c.start;
        // The shape at mouse-down, as fractions of the frame. The shift cases take their
        // proportions from it rather than from the rectangle being dragged.
        const relRect origRel = Rect2Rel(c.start, frame);
        // Starting at 0, 0 makes the end point equal to the travel.
        const Point from = P(0, 0), to = P(c.dx, c.dy);
        DragCorner(workSpace_, c.handle, r, from, to, c.modifiers, frame, origRel);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << c.what << ": " << Show(r) << " not " << Show(c.expected);
    }
}

TEST_F(ClipGeometry, KeepImagePropsOnlyWhenAskedAndCalcStoresIt) {
    Rect r = R(30, 20, 180, 60);
    KeepImageProps(workSpace_, r);
    // The cast binds the temporary to a const reference so that its address can be taken; it lives
    // until the end of the statement.
    EXPECT_TRUE(EqualRect(&r, &(const Rect&)R(30, 20, 180, 60)));
    config_.keepProps = true;
    KeepImageProps(workSpace_, r);  // 150 wide in a 360 x 240 preview: 100 high
    EXPECT_TRUE(EqualRect(&r, &(const Rect&)R(30, 20, 180, 120))) << Show(r);

    // The order is left, right, top, bottom, unlike a Rect. Half of 360 is 180 wide, a quarter of
    // 240 is 60 high.
    config_.startRel = relRect{0.25, 0.75, 0.25, 0.5};  // 180 x 60 of the preview
    // Works on the stored fractions instead of a rectangle handed in: the width of 180 stays and
    // the height becomes 180 * 240 / 360 = 120.
    CalcAndKeepImageProps(workSpace_);
    const Rect stored = Rel2Rect(config_.startRel, GetControlBox(workSpace_.theFrameCtrl));
    EXPECT_EQ(stored.right - stored.left, 180);
    EXPECT_EQ(stored.bottom - stored.top, 120) << Show(stored);
}

// The travel is -310, 30, so the left side goes from 100 to -210. The size stays 100 by 100 even
// though the result lies off to the left.
TEST(ClipCtrl, DragRectMovesByTheTravelAndIsNotKeptInside) {
    Rect r = R(100, 50, 200, 150);
    DragRect(r, P(10, 10), P(-300, 40));
    EXPECT_TRUE(EqualRect(&r, &(const Rect&)R(-210, 80, -110, 180))) << Show(r);
}

// ---- the track loop, driven by the mouse ---------------------------------------

// The preview of the NTSC window lies at 20, 20 and is 540 x 360.
const Rect kPreview = R(20, 20, 560, 380);

// Runs the real settings window with a script as the mouse. Script positions are relative to the
// control, while startRel holds fractions of it, so the helpers convert between the two.
class ClipTracking : public DialogTest {
protected:
    // startRel from a rectangle in the preview's coordinates, and the
    // rectangle the control then really sees.
    Rect Start(const Rect& inPreview) {
        // Going to fractions and back may round a side to a neighbouring pixel. Tests aim the
        // mouse at the returned rectangle, not the one they passed in, so that they hit the
        // handles exactly.
        Rect local = inPreview;
        OffsetRect(&local, kPreview.left, kPreview.top);
        config_->startRel = Rect2Rel(local, kPreview);
        Rect seen = Rel2Rect(config_->startRel, kPreview);
        OffsetRect(&seen, int16_t(-kPreview.left), int16_t(-kPreview.top));
        return seen;
    }
    // Uses the same conversion as Start, so a rectangle from before the drag and one from after it
    // can be compared directly.
    Rect Now() {
        Rect r = Rel2Rect(config_->startRel, kPreview);
        OffsetRect(&r, int16_t(-kPreview.left), int16_t(-kPreview.top));
        return r;
    }
    static std::string At(int h, int v) { return std::to_string(h) + " " + std::to_string(v); }
};

TEST_F(ClipTracking, ACornerDragIsTheTotalTravelFromMouseDown) {
    // The drag begins exactly on the bottom-right corner, which is inside handle 4.
    const Rect s = Start(R(135, 90, 270, 180));
    // Out and back: the resize is worked out afresh at every step.
    Click("drag-control Clip 1 from " + At(s.right, s.bottom) + " to " +
          At(s.right + 60, s.bottom + 40) +
          " steps 5\n"
          "screenshot drag\n"
          "command 'ok  '\n");
    Rect expected = s;
    expected.right = int16_t(expected.right + 60);
    expected.bottom = int16_t(expected.bottom + 40);
    const Rect now = Now();
    // The stored fractions round to whole pixels, so the two moving sides may be off by 2 in
    // total. The left and top sides are not part of this drag and must match exactly.
    EXPECT_LE(std::abs(now.right - expected.right) + std::abs(now.bottom - expected.bottom), 2)
        << Show(now);
    EXPECT_EQ(now.left, s.left);
    EXPECT_EQ(now.top, s.top);

    const Rect s2 = Start(R(135, 90, 270, 180));
    // Option moves the opposite corner as well, so all four sides travel 30 out and back. Adding
    // each step to the last rounded rectangle could leave them displaced; working from the
    // rectangle at mouse-down brings them home.
    Click("down-control Clip 1 at " + At(s2.right, s2.bottom) + " option\n" +
          "move-control Clip 1 to " + At(s2.right + 30, s2.bottom + 30) + " steps 3 option\n" +
          "move-control Clip 1 to " + At(s2.right, s2.bottom) + " steps 3 option\n" +
          "up-control Clip 1 at " + At(s2.right, s2.bottom) + " option\n" + "command 'ok  '\n");
    const Rect back = Now();
    EXPECT_LE(std::abs(back.left - s2.left) + std::abs(back.right - s2.right) +
                  std::abs(back.top - s2.top) + std::abs(back.bottom - s2.bottom),
              2)
        << "a resize that ends where it began gives back the rectangle: " << Show(back);
}

TEST_F(ClipTracking, AMoveWaitsOutsideTheControlAndJumpsOnReturn) {
    const Rect s = Start(R(135, 90, 270, 180));
    // The centre is well away from the handles, so the press counts as part 5 and starts a move.
    const int h = (s.left + s.right) / 2, v = (s.top + s.bottom) / 2;
    // The preview is 360 high, so 420 and 500 are below it. On the return at h + 50 the rectangle
    // catches up with the whole travel at once: 50 to the right and nothing down.
    Click("down-control Clip 1 at " + At(h, v) + "\n" + "move-control Clip 1 to " + At(h, 420) +
          " steps 1\n" +                                                // below the preview
          "move-control Clip 1 to " + At(h + 50, 500) + " steps 1\n" +  // still outside
          "move-control Clip 1 to " + At(h + 50, v) + " steps 1\n" +    // back, 50 further right
          "up-control Clip 1 at " + At(h + 50, v) + "\n" + "command 'ok  '\n");
    const Rect now = Now();
    EXPECT_LE(std::abs(now.left - (s.left + 50)), 1) << Show(now);
    EXPECT_LE(std::abs(now.top - s.top), 1) << Show(now);
    // A move keeps the width, give or take a pixel of rounding.
    EXPECT_LE(std::abs((now.right - now.left) - (s.right - s.left)), 1);
}

TEST_F(ClipTracking, AClickAwayFromTheRectangleChangesNothing) {
    // The press at 20, 300 is inside the 540 by 360 control but outside the rectangle and its
    // handles, so nothing gets picked up.
    Start(R(135, 90, 270, 180));
    const relRect before = config_->startRel;
    Click("drag-control Clip 1 from 20 300 to 300 330 steps 4\ncommand 'ok  '\n");
    // Compared byte for byte: even a rewrite of the same rectangle with slightly different
    // fractions would show.
    EXPECT_EQ(std::memcmp(&before, &config_->startRel, sizeof before), 0);
}

// ---- what it draws ----------------------------------------------------------------

uint32_t Argb(uint8_t r, uint8_t g, uint8_t b) {
    // A pixel lies in memory as alpha, red, green, blue. Building it from bytes keeps the word
    // comparable with one read from an image on either byte order.
    const uint8_t bytes[4] = {0xFF, r, g, b};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}
uint32_t Rgb(uint32_t word) {  // the pixel without its alpha byte
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    // Alpha is forced to the value Argb uses, so a comparison between the two looks at the colour
    // alone.
    bytes[0] = 0xFF;
    std::memcpy(&word, bytes, 4);
    return word;
}

class ClipDrawing : public ::testing::Test {
protected:
    // The bundle comes first because the layout is opened from it, and the three control classes
    // are registered before the window that uses them is made. The control can be looked up once
    // the window exists.
    void SetUp() override {
        RegisterBuiltBundle();
        ResetConfig(&config_, true);
        // Left, right, top, bottom as fractions. In the 540 by 360 preview at 20, 20, the left
        // side is 20 + 135 = 155 and the bottom 20 + 180 = 200.
        config_.startRel = relRect{0.25, 0.5, 0.25, 0.5};
        fx_ = NewTestImage(720, 480);
        PixMapHandle pm = GetGWorldPixMap(fx_);
        // One flat grey fill, so the expected colour stays the same when the 720 by 480 image is
        // scaled down to the preview.
        for (int v = 0; v < 480; ++v)
            for (int h = 0; h < 720; ++h)
                std::memcpy(GetPixBaseAddr(pm) + v * GetPixRowBytes(pm) + h * 4, &kGrey, 4);
        workSpace_.theConfig = &config_;
        workSpace_.theFXClip = fx_;
        workSpace_.activeRel = 1;
        RegisterColorBox();
        RegisterClipCtrl();
        RegisterPictureControl();
        window_ = OpenNibWindowFromCFBundle(ZOR_BUNDLE_ID, "zor", "configNTSC");
        AttachWorkSpace(window_, &workSpace_);
        workSpace_.theFrameCtrl = SimpleGetControlByID(window_, FourCC("Clip"), 1);
    }
    // The window goes first, while its control classes and the image its workspace points to still
    // exist.
    void TearDown() override {
        DisposeWindow(window_);
        UnregisterClipCtrl();
        UnregisterColorBox();
        UnregisterPictureControl();
        DisposeGWorld(fx_);
    }
    uint32_t At(int h, int v) { return Rgb(PixelWordAt(GetWindowPort(window_), h, v)); }

    const uint32_t kGrey = Argb(0x80, 0x80, 0x80);
    pluginDataRec config_{};
    pluginWorkSpace workSpace_{};
    GWorldPtr fx_ = nullptr;
    WindowRef window_ = nullptr;
};

TEST_F(ClipDrawing, PreviewFrameColourRingedHandlesAndBorder) {
    // Components are 16 bits wide here; 0xFFFF shows up as 0xFF in the window's 8-bit pixels.
    config_.frameStartColor = RGBColor{0, 0xFFFF, 0};
    Draw1Control(workSpace_.theFrameCtrl);
    const Rect fx = Rel2Rect(config_.startRel, kPreview);  // 155, 110, 290, 200
    // This point is right of and below the rectangle, so neither its outline nor a handle covers
    // the image.
    EXPECT_EQ(At(300, 300), kGrey) << "the processed preview fills the control";
    // Halfway down the left side, at v 155, is far from the handles at 110 and 200, so the plain
    // outline shows.
    EXPECT_EQ(At(fx.left, (fx.top + fx.bottom) / 2), Argb(0, 0xFF, 0))
        << "the rectangle in the frame colour";
    EXPECT_EQ(At(kPreview.left, 200), Argb(0, 0, 0)) << "a black border";
    // The right edge is exclusive, so the last column of the control is 559.
    EXPECT_EQ(At(kPreview.right - 1, 200), Argb(0, 0, 0));
    // Each handle is a black, a white and a black ring about its corner.
    const Point corners[] = {P(fx.left, fx.top), P(fx.right, fx.top), P(fx.left, fx.bottom),
                             P(fx.right, fx.bottom)};
    // The rings are sampled straight up from each corner: black 6 above, white 5 above, black 4
    // above. The outermost matches the reach of the hit test, so what is drawn is also what can be
    // grabbed.
    for (const Point& c : corners) {
        EXPECT_EQ(At(c.h, c.v - 6), Argb(0, 0, 0)) << c.h << "," << c.v;
        EXPECT_EQ(At(c.h, c.v - 5), Argb(0xFF, 0xFF, 0xFF)) << c.h << "," << c.v;
        EXPECT_EQ(At(c.h, c.v - 4), Argb(0, 0, 0)) << c.h << "," << c.v;
    }
    ToolkitScreenshot(window_, (ShotsDir() / "clip-drawing.png").string());
}

TEST_F(ClipDrawing, AnInactiveControlDrawsNothing) {
    // Drawn once while active, so the grey image and black border are already in the window before
    // the control is switched off.
    Draw1Control(workSpace_.theFrameCtrl);
    DeactivateControl(workSpace_.theFrameCtrl);
    // Whatever is under it stays: paint the port and draw again.
    SetPortWindowPort(window_);
    // Blue appears nowhere in the control's own drawing here. Had the inactive control drawn
    // itself, 300, 300 would be grey again and the left border black.
    const RGBColor blue{0, 0, 0xFFFF};
    RGBForeColor(&blue);
    PaintRect(&kPreview);
    Draw1Control(workSpace_.theFrameCtrl);
    EXPECT_EQ(At(300, 300), Argb(0, 0, 0xFF));
    EXPECT_EQ(At(kPreview.left, 200), Argb(0, 0, 0xFF));
}

}  // namespace
