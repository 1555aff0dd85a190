// The colour box and the picture control in a window of their own: what
// they paint, the colour picker behind a click, and the click passed on.
#include <cstring>
#include <vector>

#include "../toolkit/toolkit_fixture.h"
#include "TestImages.h"
#include "dialog/colorCTRL.h"
#include "dialog/pictCTRL.h"
#include "platform/CGImage.h"
#include "support/commonprocs.h"

namespace {

// Lays the bytes out in memory as 0xFF, red, green, blue and copies them into a word, so the
// result equals a pixel word read from the port whatever the machine's byte order. On a
// little-endian machine red is 0x0000FFFF.
uint32_t Argb(uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t bytes[4] = {0xFF, r, g, b};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

class CustomControls : public ::testing::Test {
protected:
    // The control classes are registered before the window is built, because the layout refers to
    // them by name.
    void SetUp() override {
        RegisterColorBox();
        RegisterPictureControl();
        const std::string prefix = ZOR_BUNDLE_ID;
        // Drops the last part of the bundle identifier, so "a.b.c" gives "a.b" and the layout asks
        // for the class "a.b.color".
        const std::string classes = prefix.substr(0, prefix.rfind('.'));
        window_ = WindowFromLayout(
            R"(<nib><window name="w" title="t" bounds="0 0 400 300">
            <control kind="custom" class=")" +
            classes + R"(.color" signature="Colr" id="1" bounds="20 20 120 70" command="Col1"/>
            <control kind="custom" class=")" +
            classes +
            R"(.imageCTRL" signature="Pict" id="1" bounds="20 10 380 250" command="Pict" hidden="true"/>
            </window></nib>)");
        ASSERT_TRUE(window_);
        box_ = ControlOf(window_, "Colr", 1);
        picture_ = ControlOf(window_, "Pict", 1);
    }
    // The window goes before the classes its controls belong to. It can be null here, since
    // TearDown also runs after the assertion in SetUp has failed.
    void TearDown() override {
        StopToolkitBackend();
        if (window_) DisposeWindow(window_);
        UnregisterColorBox();
        UnregisterPictureControl();
    }
    uint32_t At(int h, int v) {
        uint32_t word = PixelWordAt(GetWindowPort(window_), h, v);
        // The first byte is forced to 0xFF to match Argb, so only the three colour bytes decide a
        // comparison.
        reinterpret_cast<uint8_t*>(&word)[0] = 0xFF;
        return word;
    }
    // Runs the window modally with the script; the commands it received.
    std::vector<std::string> Run(const std::string& script) {
        // Static because the handler has to be a plain function pointer and cannot capture a
        // local. It is therefore cleared on each run and returned as a copy.
        static std::vector<std::string> seen;
        seen.clear();
        auto handler = [](EventHandlerCallRef, EventRef e, void* w) -> OSStatus {
            const uint32_t code = CommandOf(e);
            const char text[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code),
                                  0};
            seen.push_back(text);
            // Run adds this command to the end of every script to leave the modal loop, so it is
            // also the last entry of each result.
            if (std::string(text) == "Done") QuitAppModalLoopForWindow(static_cast<WindowRef>(w));
            return noErr;
        };
        const EventTypeSpec spec{kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(GetWindowEventTarget(window_), NewEventHandlerUPP(handler), 1, &spec,
                            window_, nullptr);
        StartScript(script + "command Done\n");
        ShowWindow(window_);
        RunAppModalLoopForWindow(window_);
        return seen;
    }
    WindowRef window_ = nullptr;
    ControlRef box_ = nullptr;
    ControlRef picture_ = nullptr;
};

TEST_F(CustomControls, AColourBoxPaintsItsValueInABlackFrame) {
    SetControl32BitValue(box_, 16744448);  // red 255, green 128, blue 0
    EXPECT_EQ(At(70, 45), Argb(0xFF, 0x80, 0x00));
    EXPECT_EQ(At(20, 45), Argb(0, 0, 0));
    // Right and bottom bounds are exclusive: for a box ending at 120, 70 this is the last pixel
    // inside, in the corner of the frame.
    EXPECT_EQ(At(119, 69), Argb(0, 0, 0));

    // Inactive, it is erased to the port's background.
    SetPortWindowPort(window_);
    const RGBColor blue{0, 0, 0xFFFF};
    // The background colour belongs to the current port, so the window's port has to be set before
    // this call.
    RGBBackColor(&blue);
    DeactivateControl(box_);
    Draw1Control(box_);
    EXPECT_EQ(At(70, 45), Argb(0, 0, 0xFF));
    EXPECT_EQ(At(20, 45), Argb(0, 0, 0xFF));
}

TEST_F(CustomControls, AClickOnAColourBoxPicksAColourAndSendsItsCommandEitherWay) {
    SetControl32BitValue(box_, 16744448);
    // The box starts at red 255, green 128, blue 0. The cancelled drag of green to 0 must leave no
    // trace, and raising green and blue to 255 is then enough for 0xFFFFFF, or 16777215, as red is
    // already full.
    const auto commands = Run(
        // Cancel in the picker: the value stays.
        "click-control Colr 1\ndrag-control 'RGB ' 2 to 0\ncommand Bt02\nexpect-value Colr 1 "
        "16744448\n"
        // White chosen: the value is full white.
        "click-control Colr 1\ndrag-control 'RGB ' 2 to 255\ndrag-control 'RGB ' 3 to 255\ncommand "
        "Bt01\n"
        "expect-value Colr 1 16777215\n");
    // Col1 arrives once per click, after the cancelled picker too. The picker's own button
    // commands must not reach this window.
    EXPECT_EQ(commands, (std::vector<std::string>{"Col1", "Col1", "Done"}));
    EXPECT_EQ(At(70, 45), Argb(0xFF, 0xFF, 0xFF));
}

TEST(ColorPicker, UseColorPickerGivesTheColourOnlyWhenOneWasChosen) {
    const RGBColor start{0x1200, 0x3400, 0x5600};
    // Values no picker result would be confused with here, so that a cancelled call can be seen to
    // leave the output alone.
    RGBColor out{1, 2, 3};
    StartScript("command Bt02\n");
    EXPECT_FALSE(UseColorPicker(Point{0, 0}, PStr("Please choose color:"), start, out));
    EXPECT_EQ(out.red, 1);
    StartScript("expect-text Prmt 1 \"Please choose color:\"\ncommand Bt01\n");
    EXPECT_TRUE(UseColorPicker(Point{0, 0}, PStr("Please choose color:"), start, out));
    EXPECT_EQ(out.red, start.red);
    EXPECT_EQ(out.blue, start.blue);
    // This test has no fixture whose TearDown would stop the backend.
    StopToolkitBackend();
}

// ---- the picture control ------------------------------------------------------------

CGImageRef SolidImage(size_t w, size_t h, uint32_t argb) {
    std::vector<uint32_t> pixels(w * h, argb);
    return PlatformCreateImageFromPixels(pixels.data(), w, h, w * 4);
}

TEST_F(CustomControls, APictureKeepsItsProportionsCentredInAWhiteFramedBox) {
    ShowControl(picture_);
    EXPECT_EQ(At(200, 130), Argb(0xFF, 0xFF, 0xFF)) << "no image: a white box";
    EXPECT_EQ(At(20, 130), Argb(0, 0, 0));

    const uint32_t red = Argb(0xFF, 0, 0);
    CGImageRef wide = SolidImage(720, 480, red), tall = SolidImage(480, 720, red);
    SetPictureControlImage(picture_, wide);  // fills 20, 10, 380, 250
    EXPECT_EQ(GetPictureControlImage(picture_), wide);
    EXPECT_EQ(At(30, 20), red);
    EXPECT_EQ(At(370, 240), red);
    // The scale is the smaller of 360/480 and 240/720, so one third: 160 x 240. The 200 spare
    // pixels are split into 100 on each side, which puts the image at 120 to 280; the probes at
    // 110 and 290 fall just outside it and 130 inside.
    SetPictureControlImage(picture_, tall);  // 160 x 240 in 120, 10, 280, 250
    EXPECT_EQ(At(110, 130), Argb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(At(130, 130), red);
    EXPECT_EQ(At(290, 130), Argb(0xFF, 0xFF, 0xFF));

    HiliteControl(picture_, 1);  // pressed: inverted
    EXPECT_EQ(At(130, 130), Argb(0, 0xFF, 0xFF));
    // The white margin turns black, so the press inverts the whole box and not only the image.
    EXPECT_EQ(At(110, 130), Argb(0, 0, 0));
    HiliteControl(picture_, 0);

    // The control lets go of the image before the releases below, so it is never left holding a
    // released one.
    SetPictureControlImage(picture_, nullptr);
    EXPECT_EQ(At(130, 130), Argb(0xFF, 0xFF, 0xFF));
    // The control owns neither image: both are still ours to release.
    CGImageRelease(wide);
    CGImageRelease(tall);
}

TEST_F(CustomControls, APictureClickIsPassedOnToTheWindow) {
    ShowControl(picture_);
    // The two controls overlap from 20, 20 to 120, 70; with the box hidden, the click can only be
    // the picture's.
    HideControl(box_);
    EXPECT_EQ(Run("click-control Pict 1\n"), (std::vector<std::string>{"Pict", "Done"}));
}

TEST(PictureControl, ProportionalFrames) {
    // The results start at 0, 0 whatever the frame's own origin. A frame of 10, 20, 250, 380 is
    // 360 wide and 240 high: the 720 x 480 image is halved to fill it, and the 480 x 720 one
    // shrinks to a third, 160 wide.
    const struct {
        size_t w, h;
        Rect frame, expected;
    } cases[] = {
        {720, 480, Rect{10, 20, 250, 380}, Rect{0, 0, 240, 360}},
        {480, 720, Rect{10, 20, 250, 380}, Rect{0, 0, 240, 160}},
        {400, 350, Rect{0, 0, 300, 400}, Rect{0, 0, 350, 400}},
    };
    for (const auto& c : cases) {
        CGImageRef image = SolidImage(c.w, c.h, 0);
        const Rect r = CalcProportionalImageForFrame(image, c.frame);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << c.w << "x" << c.h << ": " << r.right << "," << r.bottom;
        CGImageRelease(image);
    }
}

}  // namespace
