// Input through the headless backend: clicks become hit tests, tracking
// (the platform's own and a custom class's loop), hits and commands; live
// actions see every step; modal loops nest; a script that runs out while a
// loop waits ends the process instead of hanging.
#include <vector>

#include "platform/PNGFile.h"
#include "toolkit_fixture.h"

namespace {

// Feeds short input scripts to the headless backend and compares what the installed handlers saw
// with an exact expected list. The handlers and the slider action write into the shared gSeen,
// which is emptied before a test that reads it. The fixture registers two custom classes, builds
// its window from this layout, runs the script inside a modal loop and checks gSeen once the loop
// has returned. Later tests build their own windows to cover nested loops, scripts that fail or
// run out, and alerts. Script coordinates are window positions chosen to fall inside or outside
// the bounds given here.
const char* const kLayout = R"(<nib><window name="w" bounds="0 0 400 300">
  <control kind="slider" signature="Sldr" id="1" bounds="10 10 210 30" max="100"/>
  <control kind="button" signature="Btn " id="1" bounds="10 40 110 66" text="Push" command="Push"/>
  <control kind="button" signature="Dim " id="1" bounds="120 40 220 66" text="Dim" command="Dim " inactive="true"/>
  <control kind="checkbox" signature="Keep" id="1" bounds="10 80 200 100" text="Keep" command="Keep"/>
  <control kind="choice" signature="Medi" id="1" bounds="10 110 310 130" items="A|B|C" command="Medi"/>
  <control kind="custom" class="test.dispatch.picture" signature="Pict" id="1" bounds="10 150 110 250" command="Pict"/>
  <control kind="custom" class="test.dispatch.tracker" signature="Trak" id="1" bounds="200 150 300 250" command="Trak"/>
</window></nib>)";

// One test's record, each vector in order of arrival, so a comparison also catches extra, missing
// or reordered events.
struct Seen {
    std::vector<uint32_t> commands;
    std::vector<int32_t> actionValues;
    std::vector<uint16_t> pictureHilites;
    std::vector<MouseTrackingResult> trackResults;
    std::vector<Point> trackPoints;
    uint32_t trackModifiers = 0;
    Point trackStart{};
};
Seen gSeen;

// Takes each command as handled, known or not. Only 'Quit' ends the loop of the window passed as
// handler data.
OSStatus windowHandler(EventHandlerCallRef, EventRef e, void* data) {
    gSeen.commands.push_back(CommandOf(e));
    if (CommandOf(e) == FourCC("Quit")) QuitAppModalLoopForWindow(static_cast<WindowRef>(data));
    return noErr;
}

// The control an event is addressed to; it stays null when the event carries no such parameter.
ControlRef direct(EventRef e) {
    ControlRef c = nullptr;
    GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
    return c;
}

// A hit test gives its answer by writing the part into the event itself; the return value only
// says that it was handled.
void setPart(EventRef e, ControlPartCode part) {
    SetEventParameter(e, kEventParamControlPart, typeControlPartCode, sizeof part, &part);
}

// Like a picture control: default tracking, the hit consumed.
OSStatus pictureHandler(EventHandlerCallRef, EventRef e, void*) {
    ControlRef c = direct(e);
    switch (GetEventKind(e)) {
        // Draws nothing: the recorded highlight at each redraw is what the tracking test examines.
        case kEventControlDraw: gSeen.pictureHilites.push_back(GetControlHilite(c)); return noErr;
        case kEventControlHitTest: {
            Point p;
            GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof p, nullptr,
                              &p);
            Rect b;
            GetControlBounds(c, &b);
            // Part 0 means the point misses the control.
            setPart(e, PtInRect(p, &b) ? 1 : 0);
            return noErr;
        }
        // Handling the hit stops it here, so the layout's 'Pict' command never reaches the window.
        case kEventControlHit: return noErr;
        default: return eventNotHandledErr;
    }
}

// Like the clip control: its own track loop; the hit passed on.
OSStatus trackerHandler(EventHandlerCallRef, EventRef e, void*) {
    ControlRef c = direct(e);
    switch (GetEventKind(e)) {
        case kEventControlDraw: return noErr;
        // Answers part 3 without looking at the point.
        case kEventControlHitTest: setPart(e, 3); return noErr;
        case kEventControlTrack: {
            GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr,
                              sizeof gSeen.trackStart, nullptr, &gSeen.trackStart);
            GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr,
                              sizeof gSeen.trackModifiers, nullptr, &gSeen.trackModifiers);
            // 0 is not the mouse-up result, so the loop asks for at least one mouse event before
            // it can end.
            MouseTrackingResult r = 0;
            while (r != kMouseTrackingMouseUp) {
                Point p;
                // Each call waits for the next mouse event. The scripted steps are consumed here,
                // inside the handler, and the final mouse-up is recorded too before the loop ends.
                TrackMouseLocation(GetWindowPort(GetControlOwner(c)), &p, &r);
                gSeen.trackResults.push_back(r);
                gSeen.trackPoints.push_back(p);
            }
            return noErr;
        }
        // Leaving the hit unhandled lets the control's 'Trak' command go out, the opposite of the
        // picture class.
        case kEventControlHit: return eventNotHandledErr;
        default: return eventNotHandledErr;
    }
}

void sliderAction(ControlRef c, ControlPartCode) {
    gSeen.actionValues.push_back(GetControl32BitValue(c));
}

class ToolkitDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // gSeen outlives each test, so results of the one before must be dropped first.
        gSeen = Seen{};
        static const EventTypeSpec kPicture[] = {{kEventClassControl, kEventControlDraw},
                                                 {kEventClassControl, kEventControlHitTest},
                                                 {kEventClassControl, kEventControlHit}};
        // Only this class asks for the track event; the picture class leaves it out and so gets
        // the default tracking. The counts passed below, 3 and 4, must match the lengths of these
        // lists.
        static const EventTypeSpec kTracker[] = {{kEventClassControl, kEventControlDraw},
                                                 {kEventClassControl, kEventControlHitTest},
                                                 {kEventClassControl, kEventControlHit},
                                                 {kEventClassControl, kEventControlTrack}};
        ASSERT_EQ(RegisterToolboxObjectClass(CFStr("test.dispatch.picture"), nullptr, 3, kPicture,
                                             pictureHandler, nullptr, &picture_),
                  noErr);
        ASSERT_EQ(RegisterToolboxObjectClass(CFStr("test.dispatch.tracker"), nullptr, 4, kTracker,
                                             trackerHandler, nullptr, &tracker_),
                  noErr);
        // Both classes have to be registered by now, because the layout names them for its custom
        // controls.
        w_ = WindowFromLayout(kLayout);
        ASSERT_TRUE(w_);
        static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
        InstallEventHandler(GetWindowEventTarget(w_), windowHandler, 1, kCommand, w_, nullptr);
        SetControlAction(ControlOf(w_, "Sldr", 1), sliderAction);
    }
    void TearDown() override {
        // The window goes first, since its custom controls belong to the classes unregistered
        // next.
        DisposeWindow(w_);
        UnregisterToolboxObjectClass(picture_);
        UnregisterToolboxObjectClass(tracker_);
        StopToolkitBackend();
    }
    void Run(const std::string& script) {
        // The added 'Quit' ends the modal loop. Without it the script would run out while the loop
        // waits, which ends the whole process.
        StartScript(script + "\ncommand Quit\n");
        ShowWindow(w_);
        ASSERT_EQ(RunAppModalLoopForWindow(w_), noErr);
    }
    WindowRef w_ = nullptr;
    ToolboxObjectClassRef picture_ = nullptr, tracker_ = nullptr;
};

TEST_F(ToolkitDispatch, SliderDragCallsTheActionAtEveryStep) {
    Run("down 10 20\ndrag 210 20 steps 4\nup 210 20");
    // One value for the press at 10 and one for each drag step at 60, 110, 160 and 210; the
    // release at the same place adds none. A quarter of the way gives 23 and not 25, so the value
    // does not run evenly over the full width of the bounds.
    EXPECT_EQ(gSeen.actionValues, (std::vector<int32_t>{0, 23, 50, 77, 100}));
    EXPECT_EQ(GetControl32BitValue(ControlOf(w_, "Sldr", 1)), 100);
    EXPECT_EQ(GetControlHilite(ControlOf(w_, "Sldr", 1)), 0);
    EXPECT_EQ(gSeen.commands,
              (std::vector<uint32_t>{FourCC("Quit")}));  // the slider has no command
}

TEST_F(ToolkitDispatch, StandardControlsSendTheirCommandsAfterTheHit) {
    // The second click lands on the inactive button and sends nothing. The last, at 260, falls in
    // the right third of the choice, which spans 10 to 310, and so picks item 3.
    Run("click 50 50\nclick 150 50\nclick 20 90\nclick 260 120\n"
        "down 50 50\nup 300 290");  // released outside: no hit
    EXPECT_EQ(gSeen.commands, (std::vector<uint32_t>{FourCC("Push"), FourCC("Keep"), FourCC("Medi"),
                                                     FourCC("Quit")}));
    EXPECT_EQ(GetControl32BitValue(ControlOf(w_, "Keep", 1)), 1);
    EXPECT_EQ(GetControl32BitValue(ControlOf(w_, "Medi", 1)), 3);
}

TEST_F(ToolkitDispatch, DefaultTrackingHighlightsWhileHeldInside) {
    // The picture covers 10,150 to 110,250: 50,200 and 60,210 are inside it, 380,280 is not. The
    // press at 2,2 must cause no redraw and no command.
    Run("down 50 200\ndrag 380 280\ndrag 60 210\nup 60 210\n"
        "down 2 2\nup 2 2");  // away from every control
    // Pressed, left (not pressed), back inside, released; the hit is consumed.
    EXPECT_EQ(gSeen.pictureHilites, (std::vector<uint16_t>{0, 1, 0, 1, 0}));
    EXPECT_EQ(gSeen.commands, (std::vector<uint32_t>{FourCC("Quit")}));
}

TEST_F(ToolkitDispatch, CustomTrackLoopGetsModifiersAndEveryMouseStep) {
    // Three steps from 250,200 to 262,212 move 4 each way: 254,204, then 258,208, then 262,212.
    // The mouse-up makes the fourth result.
    Run("down 250 200 shift option\ndrag 262 212 steps 3 shift option\nup 262 212 shift option");
    EXPECT_EQ(gSeen.trackStart.h, 250);
    EXPECT_EQ(gSeen.trackStart.v, 200);
    EXPECT_EQ(gSeen.trackModifiers, uint32_t(shiftKey | optionKey));
    EXPECT_EQ(gSeen.trackResults, (std::vector<MouseTrackingResult>{
                                      kMouseTrackingMouseDragged, kMouseTrackingMouseDragged,
                                      kMouseTrackingMouseDragged, kMouseTrackingMouseUp}));
    EXPECT_EQ(gSeen.trackPoints[0].h, 254);
    EXPECT_EQ(gSeen.trackPoints[2].v, 212);
    // The tracker passes its hit on, so its command reaches the window.
    EXPECT_EQ(gSeen.commands, (std::vector<uint32_t>{FourCC("Trak"), FourCC("Quit")}));
}

OSStatus innerHandler(EventHandlerCallRef, EventRef e, void* data) {
    // With the first character in the top byte, this flips its ASCII case bit: 'Quit' is recorded
    // as 'quit' and 'Done' as 'done'.
    gSeen.commands.push_back(CommandOf(e) ^ 0x20000000);  // marks the inner window's commands
    if (CommandOf(e) == FourCC("Done")) QuitAppModalLoopForWindow(static_cast<WindowRef>(data));
    // 'Quit' is reported as unhandled here, and the test shows that it still does not travel on to
    // the outer window.
    return CommandOf(e) == FourCC("Done") ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
}

OSStatus outerHandler(EventHandlerCallRef, EventRef e, void* data) {
    // Recorded before the nested loop runs, so 'Open' comes ahead of the inner window's commands.
    gSeen.commands.push_back(CommandOf(e));
    if (CommandOf(e) == FourCC("Open")) {
        WindowRef inner = NewToolkitWindow("inner", "Inner", 100, 60);
        static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
        InstallEventHandler(GetWindowEventTarget(inner), innerHandler, 1, kCommand, inner, nullptr);
        ShowWindow(inner);
        // Does not return until 'Done' has ended the inner loop, so the outer handler stays
        // suspended in the middle of its 'Open' command; the inner window can be disposed of only
        // after that.
        RunAppModalLoopForWindow(inner);
        DisposeWindow(inner);
    }
    if (CommandOf(e) == FourCC("Quit")) QuitAppModalLoopForWindow(static_cast<WindowRef>(data));
    return noErr;
}

TEST(ToolkitModal, LoopsNestAndOnlyTheInnermostTakesInput) {
    gSeen = Seen{};
    // Both expect-window lines check which window is in front, first during the nested loop and
    // then after it. The first 'Quit' meets the inner window, the second the outer one.
    StartScript(
        "command Open\nexpect-window inner\ncommand Quit\ncommand Done\nexpect-window "
        "outer\ncommand Quit\n");
    WindowRef outer = NewToolkitWindow("outer", "Outer", 200, 100);
    static const EventTypeSpec kCommand[] = {{kEventClassCommand, kEventCommandProcess}};
    InstallEventHandler(GetWindowEventTarget(outer), outerHandler, 1, kCommand, outer, nullptr);
    ShowWindow(outer);
    ASSERT_EQ(RunAppModalLoopForWindow(outer), noErr);
    // 'Quit' went to the inner window while it was modal, and did not end the outer loop.
    EXPECT_EQ(gSeen.commands, (std::vector<uint32_t>{FourCC("Open"), FourCC("Quit") ^ 0x20000000,
                                                     FourCC("Done") ^ 0x20000000, FourCC("Quit")}));
    DisposeWindow(outer);
    StopToolkitBackend();
}

TEST(ToolkitModalDeathTest, ScriptEndingWhileALoopWaitsIsAnError) {
    // Each block runs in a child process that is expected to exit, so its window and script need
    // no cleanup here. The window has no command handler, so nothing ends its loop.
    EXPECT_EXIT(
        {
            StartScript("command Nope\n");
            WindowRef w = NewToolkitWindow("lonely", "Lonely", 50, 50);
            ShowWindow(w);
            RunAppModalLoopForWindow(w);
        },
        ::testing::ExitedWithCode(kToolkitInputEndedStatus),
        "the input script ended while the modal loop of window \"lonely\" waits");
    // A failed expectation exits with a status of its own, and the message gives the script line,
    // here 1.
    EXPECT_EXIT(
        {
            StartScript("expect-window other\n");
            WindowRef w = NewToolkitWindow("lonely", "Lonely", 50, 50);
            ShowWindow(w);
            RunAppModalLoopForWindow(w);
        },
        ::testing::ExitedWithCode(kToolkitScriptFailedStatus),
        "script:1: expected window \"other\", but \"lonely\"");
}

TEST(ToolkitAlertWindow, ShowsItsButtonsAndAnswersThePressedOne) {
    const auto dir = TempDir("alert");
    AlertSpec spec{};
    spec.type = kAlertCautionAlert;
    spec.message = "Internal Notification:";
    spec.informative = "Cannot locate manual in bundle";
    spec.buttons[0] = "ok";
    spec.buttons[1] = "Cancel";
    spec.defaultButton = 1;
    spec.cancelButton = 2;
    struct Case {
        const char* script;
        DialogItemIndex expected;
    } cases[] = {{"screenshot alert\ncommand Bt02\n", 2}, {"command Bt01\n", 1}, {"close\n", 2}};
    // Bt01 and Bt02 press the buttons by number, while close answers with cancelButton, here 2.
    // Only the first case writes alert.png, which is read back below.
    for (const Case& c : cases) {
        StartScript(c.script, dir.string());
        EXPECT_EQ(PresentAlertInToolkitWindow(spec), c.expected) << c.script;
    }
    spec.buttons[1] = nullptr;
    spec.cancelButton = 0;
    StartScript("close\n");
    EXPECT_EQ(PresentAlertInToolkitWindow(spec), 1);  // one button: closing means OK
    StopToolkitBackend();

    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(PlatformReadPNG((dir / "alert.png").string(), px, w, h));
    EXPECT_EQ(w, 460);
    // Dark text pixels exist somewhere in the message line.
    int dark = 0;
    // A strip of 220 by 16 pixels where the message is drawn. Pixels take four bytes with the
    // colour in the last three, so + 1 reads the first colour byte.
    for (int y = 20; y < 36; ++y)
        for (int x = 80; x < 300; ++x) dark += px[size_t(y * w + x) * 4 + 1] < 80;
    EXPECT_GT(dark, 30);
}

}  // namespace
