// The script language as tests of windows use it: steps addressed by
// control, keys, choices, alert answers and checks; what each step does to
// a window, what a failing check says (script file and line), and lines
// the reader refuses.
#include <string>

#include "platform/Alerts.h"
#include "platform/PNGFile.h"
#include "toolkit_fixture.h"

namespace {

const char* const kLayout = R"(<nib><window name="w" bounds="0 0 400 300">
  <control kind="slider" signature="Sldr" id="1" bounds="10 10 210 30" value="50"/>
  <control kind="slider" signature="Wide" id="1" bounds="10 40 60 60" max="1000"/>
  <control kind="text" signature="Lgnd" id="1" bounds="220 10 280 30" text="50%"/>
  <control kind="text" signature="Gone" id="1" bounds="220 40 280 60" text="x" hidden="true"/>
  <control kind="button" signature="Btn " id="1" bounds="70 70 170 96" text="Push" command="Push"/>
  <control kind="button" signature="Dim " id="1" bounds="180 70 280 96" text="Dim" command="Dim " inactive="true"/>
  <control kind="checkbox" signature="Keep" id="1" bounds="10 100 200 120" text="Keep" command="Keep"/>
  <control kind="choice" signature="Medi" id="1" bounds="10 130 310 150" items="NTSC|PAL|HD" command="Medi"/>
  <control kind="custom" class="test.script.tracker" signature="Trak" id="1" bounds="160 200 300 250" command="Trak"/>
  <control kind="button" signature="OK  " id="1" bounds="300 260 390 286" text="OK" command="ok  " default="true"/>
</window></nib>)";

std::string gLog;

void note(const std::string& s) { gLog += (gLog.empty() ? "" : " ") + s; }

std::string code(uint32_t c) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(c >> (24 - 8 * i));
    return s;
}

std::string where(Point p) { return std::to_string(p.h) + "," + std::to_string(p.v); }

// Commands and keys the window sees; 'Alrt' opens a two-button alert.
OSStatus windowHandler(EventHandlerCallRef, EventRef e, void* data) {
    if (GetEventClass(e) == kEventClassKeyboard) {
        uint32_t key = 0, mods = 0;
        GetEventParameter(e, kEventParamKeyCode, typeUInt32, nullptr, sizeof key, nullptr, &key);
        GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof mods, nullptr,
                          &mods);
        note("key:" + std::to_string(key) + (mods & shiftKey ? "+shift" : ""));
        return eventNotHandledErr;  // the toolkit's own handling follows
    }
    const uint32_t cmd = CommandOf(e);
    if (cmd == FourCC("Quit")) {
        QuitAppModalLoopForWindow(static_cast<WindowRef>(data));
        return noErr;
    }
    note("cmd:" + code(cmd));
    if (cmd == FourCC("Alrt")) {
        AlertStdCFStringAlertParamRec param{};
        param.version = kStdCFStringAlertVersionOne;
        param.cancelText = CFStringCreateWithCString(nullptr, "Cancel", kCFStringEncodingUTF8);
        param.defaultButton = 1;
        param.cancelButton = 2;
        DialogRef alert = nullptr;
        DialogItemIndex hit = 0;
        CreateStandardAlert(kAlertCautionAlert, CFStr("Go on?"), nullptr, &param, &alert);
        RunStandardAlert(alert, nullptr, &hit);
        CFRelease(param.cancelText);
        note("alert:" + std::to_string(hit));
    }
    return noErr;
}

// A custom control with its own track loop, like the clip control.
OSStatus trackerHandler(EventHandlerCallRef, EventRef e, void*) {
    ControlRef c = nullptr;
    GetEventParameter(e, kEventParamDirectObject, typeControlRef, nullptr, sizeof c, nullptr, &c);
    switch (GetEventKind(e)) {
        case kEventControlDraw: return noErr;
        case kEventControlTrack: {
            Point p;
            uint32_t mods = 0;
            GetEventParameter(e, kEventParamMouseLocation, typeQDPoint, nullptr, sizeof p, nullptr,
                              &p);
            GetEventParameter(e, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof mods, nullptr,
                              &mods);
            note(std::string("track:") + where(p) + (mods & shiftKey ? "+shift" : ""));
            MouseTrackingResult r = 0;
            while (r != kMouseTrackingMouseUp) {
                TrackMouseLocation(GetWindowPort(GetControlOwner(c)), &p, &r);
                note((r == kMouseTrackingMouseUp ? "up:" : "") + where(p));
            }
            return noErr;
        }
        default: return eventNotHandledErr;
    }
}

void sliderAction(ControlRef c, ControlPartCode) {
    note("act:" + std::to_string(GetControl32BitValue(c)));
}

class ToolkitScriptSteps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const EventTypeSpec kTracker[] = {{kEventClassControl, kEventControlDraw},
                                                 {kEventClassControl, kEventControlTrack}};
        RegisterToolboxObjectClass(CFStr("test.script.tracker"), nullptr, 2, kTracker,
                                   trackerHandler, nullptr, &tracker_);
    }
    static void TearDownTestSuite() { UnregisterToolboxObjectClass(tracker_); }
    void SetUp() override {
        gLog.clear();
        w_ = WindowFromLayout(kLayout);
        ASSERT_TRUE(w_);
        static const EventTypeSpec kEvents[] = {{kEventClassCommand, kEventCommandProcess},
                                                {kEventClassKeyboard, kEventRawKeyDown}};
        InstallEventHandler(GetWindowEventTarget(w_), windowHandler, 2, kEvents, w_, nullptr);
        SetControlAction(ControlOf(w_, "Sldr", 1), sliderAction);
    }
    void TearDown() override {
        DisposeWindow(w_);
        StopToolkitBackend();
    }
    // Plays the script in the window's modal loop, from a file so that
    // messages name it.
    void Run(const std::string& script) {
        ToolkitBackendOptions o;
        o.scriptPath = WriteFile(TempDir("script") / "steps.script", script + "\ncommand Quit\n");
        std::string error;
        ASSERT_TRUE(StartToolkitBackend(o, &error)) << error;
        ShowWindow(w_);
        ASSERT_EQ(RunAppModalLoopForWindow(w_), noErr);
    }
    WindowRef w_ = nullptr;
    static ToolboxObjectClassRef tracker_;
};
ToolboxObjectClassRef ToolkitScriptSteps::tracker_ = nullptr;

TEST_F(ToolkitScriptSteps, EachStepHasItsEffect) {
    struct Case {
        const char* script;
        const char* log;  // what the window and its controls saw, in order
    } cases[] = {
        {"click-control 'Btn ' 1", "cmd:Push"},
        {"click-control Keep 1\nexpect-value Keep 1 1", "cmd:Keep"},
        {"click-control 'Dim ' 1", ""},           // inactive: nothing happens
        {"click-control 'Btn ' 1 at 150 5", ""},  // beside the button, on no control
        {"choose Medi 1 PAL\nexpect-value Medi 1 2", "cmd:Medi"},
        {"choose Medi 1 3\nexpect-value Medi 1 3", "cmd:Medi"},
        // The thumb is taken where it is (50), then every step is seen.
        {"drag-control Sldr 1 to 75 steps 3\nexpect-value Sldr 1 75",
         "act:50 act:58 act:66 act:75"},
        {"drag-control Sldr 1 to 0 steps 1\nexpect-value Sldr 1 0", "act:50 act:0"},
        {"drag-control Wide 1 to 1000\nexpect-value Wide 1 1000", ""},
        // Places in the control's own coordinates; the modifiers reach the track loop.
        {"drag-control Trak 1 from 10 10 to 50 30 steps 2 shift",
         "track:170,210+shift 190,220 210,230 up:210,230 cmd:Trak"},
        {"down-control Trak 1 at 0 0\nmove-control Trak 1 to 200 0\nmove-control Trak 1 to 5 5 "
         "steps 1\n"
         "up-control Trak 1 at 5 5",
         "track:160,200 360,200 165,205 up:165,205 cmd:Trak"},
        {"down-control Trak 1\nup-control Trak 1",
         "track:230,225 up:230,225 cmd:Trak"},  // the middle
        // Keys go to the window; unhandled, Return presses the default button, Escape cancels.
        {"key Return", "key:36 cmd:ok  "},
        {"key Escape shift", "key:53+shift cmd:not!"},
        {"key tab", "key:48"},
        // Alerts take the script's answers in turn, then their default button.
        {"alert-answer 2\ncommand Alrt\ncommand Alrt", "cmd:Alrt alert:2 cmd:Alrt alert:1"},
        {"expect-text Lgnd 1 \"50%\"  # a comment\nexpect-visible Gone 1 no\nexpect-visible Lgnd 1 "
         "yes\n"
         "expect-active 'Dim ' 1 no\nexpect-window w",
         ""},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Run(c.script);
        EXPECT_EQ(gLog, c.log) << c.script;
    }
}

// Steps after the session's end would pass unseen: they are named.
TEST_F(ToolkitScriptSteps, StepsLeftAtTheEndAreNamed) {
    Run("command Quit\n\nexpect-value Sldr 1 99");
    ::testing::internal::CaptureStderr();
    StopToolkitBackend();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(
        said.find("steps.script:3: not played: the session ended with 2 steps of the script left"),
        std::string::npos)
        << said;
}

// Regular-expression text for a message taken literally.
std::string Literal(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (std::string(".[]{}()\\*+?^$|").find(ch) != std::string::npos) out += '\\';
        out += ch;
    }
    return out;
}

using ToolkitScriptStepsDeathTest = ToolkitScriptSteps;

TEST_F(ToolkitScriptStepsDeathTest, FailingChecksNameTheScriptAndLine) {
    struct Case {
        const char* step;
        const char* says;
    } cases[] = {
        {"expect-value Sldr 1 75", "expected value 75 of Sldr 1, but it is 50"},
        {"expect-text Lgnd 1 \"75%\"", "expected text \"75%\" of Lgnd 1, but it is \"50%\""},
        {"expect-text Lgnd 1 \"5#0\\\"%\"", "expected text \"5#0\"%\" of Lgnd 1"},
        {"expect-visible Gone 1 yes", "expected Gone 1 visible, but it is hidden"},
        {"expect-active 'Dim ' 1 yes", "expected 'Dim ' 1 active, but it is inactive"},
        {"expect-window other", "expected window \"other\", but \"w\" takes input"},
        {"click-control Nope 7", "window \"w\" has no control Nope 7"},
        {"click-control Gone 1", "control Gone 1 of window \"w\" is hidden: it cannot be pressed"},
        {"drag-control Sldr 1 to 101", "slider Sldr 1 runs from 0 to 100: it cannot take 101"},
        {"drag-control Wide 1 to 503",
         "slider Wide 1 is too short for every value: no place of its thumb gives 503"},
        {"drag-control 'Btn ' 1 to 5", "drag-control 'Btn ' 1 to a value needs a slider"},
        {"choose Medi 1 SECAM", "choice Medi 1 has no item \"SECAM\" (it has 3)"},
        {"choose Medi 1 4", "choice Medi 1 has no item 4 (it has 3)"},
        {"choose Keep 1 1", "control Keep 1 is not a choice"},
        {"alert-answer 3\ncommand Alrt",
         "alert-answer 3, but the alert \"Go on?\" has no button 3"},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(Run(std::string("# a check\n") + c.step),
                    ::testing::ExitedWithCode(kToolkitScriptFailedStatus),
                    Literal(std::string("steps.script:2: ") + c.says))
            << c.step;
}

// The checks above run in death tests' children, which exit at once: the
// folders they make must be the test process's, which clears them away.
TEST(ToolkitScript, FoldersOfADeathTestGoWithTheTestProcess) {
    const auto mine = TempDir("death");
    EXPECT_EXIT(
        {
            std::filesystem::create_directories(TempDir("death") / "child");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_directory(mine / "child"));
}

TEST(ToolkitScript, BadScriptsAreRefusedWithTheirLine) {
    struct Case {
        const char* script;
        const char* says;
    } cases[] = {
        {"click 1\n", "script:1: click needs a location"},
        {"\n\nfly 1 2\n", "script:3: unknown step \"fly\""},
        {"command ok\n", "script:1: command needs a four-character code"},
        {"drag 1 2 steps 0\n", "steps needs a number"},
        {"click 1 2 ctrl\n", "unexpected \"ctrl\""},
        {"screenshot ../escape\n", "without folders"},
        {"wait forever\n", "wait needs milliseconds"},
        {"click-control Sldr\n",
         "click-control needs a control: a four-character signature and a number"},
        {"click-control Sldr 1 at 5\n", "at needs a place in the control"},
        {"drag-control Sldr 1 to\n", "drag-control needs to VALUE, or from H V to H V"},
        {"drag-control Clip 1 from 1 2 to 3\n", "drag-control needs from H V to H V"},
        {"move-control Clip 1 5 5\n", "move-control needs to H V"},
        {"choose Medi 1\n", "choose needs an item"},
        {"key Hyper\n", "key needs a key name: Return Enter Escape Tab"},
        {"key Return steps 3\n", "unexpected \"steps\""},
        {"alert-answer 4\n", "alert-answer needs a button: 1, 2 or 3"},
        {"expect-value Sldr 1 lots\n", "expect-value needs the value expected"},
        {"expect-visible Gone 1 maybe\n", "expect-visible needs yes or no"},
        {"expect-text Lgnd 1 \"open\n", "a quote (\") is not closed"},
        {"expect-text Lgnd 1 \"a\" \"b\"\n", "unexpected \"b\""},
        // Garbage bytes are shown escaped, never sent to the terminal as they are.
        {"fly\x1b[2J\xff 1\n", "script:1: unknown step \"fly\\x1B[2J\\xFF\""},
        // Characters that show nothing are shown as bytes; a byte-order
        // mark is taken only where an editor puts it, before the first step.
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "expect-window w\n",
         "script:1: unknown step \"\\xEF\\xBB\\xBF"
         "expect-window\""},
        {"wait 1\nexpect\xE2\x80\x8B-window w\n",
         "script:2: unknown step \"expect\\xE2\\x80\\x8B-window\""},
    };
    for (const Case& c : cases) {
        ToolkitBackendOptions o;
        o.scriptText = c.script;
        std::string error;
        EXPECT_FALSE(StartToolkitBackend(o, &error)) << c.script;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    ToolkitBackendOptions marked;
    marked.scriptText =
        "\xEF\xBB\xBF"
        "expect-window w\n";
    EXPECT_TRUE(StartToolkitBackend(marked, &error)) << error;
    StopToolkitBackend();
    ToolkitBackendOptions bad;
    bad.ui = "teletype";
    EXPECT_FALSE(StartToolkitBackend(bad, &error));
    EXPECT_NE(error.find("unknown backend"), std::string::npos);
}

}  // namespace

namespace {

// Windows made in code, and layout windows placed "over-parent" (an about
// window), open over the window taking input; a layout window placed
// "fixed" (the default) opens at its bounds.
TEST(ToolkitWindows, WindowsMadeInCodeOrOverParentOpenOverTheWindowTakingInput) {
    struct Case {
        const char* parent;  // bounds of a window from a layout; "" for none
        int16_t width, height;
        Rect expected;
    } cases[] = {
        {"", 100, 60, {246, 590, 306, 690}},                     // over the 1280 x 800 screen
        {"200 100 600 400", 100, 60, {180, 350, 240, 450}},      // centred, a third down
        {"1100 700 1400 900", 400, 236, {564, 880, 800, 1280}},  // kept on the screen
        {"-300 -200 100 100", 100, 60, {0, 0, 60, 100}},
    };
    for (const Case& c : cases) {
        WindowRef parent = nullptr;
        if (*c.parent) {
            parent = WindowFromLayout(std::string("<nib><window name=\"w\" bounds=\"") + c.parent +
                                      "\"/></nib>");
            ShowWindow(parent);
        }
        const std::string size = std::to_string(c.width) + " " + std::to_string(c.height);
        const struct {
            WindowRef w;
            Rect expected;
        } made[] = {
            {NewToolkitWindow("made", "Made", c.width, c.height), c.expected},
            {WindowFromLayout("<nib><window name=\"w\" position=\"over-parent\" bounds=\"0 0 " +
                              size + "\"/></nib>"),
             c.expected},
            {WindowFromLayout("<nib><window name=\"w\" position=\"fixed\" bounds=\"5 7 " + size +
                              "\"/></nib>"),
             Rect{7, 5, c.height, c.width}},
        };
        for (const auto& m : made) {
            Rect r{};
            ASSERT_EQ(GetWindowBounds(m.w, kWindowContentRgn, &r), noErr);
            EXPECT_EQ((std::vector<int>{r.top, r.left, r.bottom, r.right}),
                      (std::vector<int>{m.expected.top, m.expected.left, m.expected.bottom,
                                        m.expected.right}))
                << c.parent << ", window " << &m - made;
            DisposeWindow(m.w);
        }
        if (parent) DisposeWindow(parent);
    }
}

}  // namespace

namespace {

// Drawing straight into a window's port reaches the screen when the port
// is flushed, in real windows (SDL's offscreen driver here: no display needed).
TEST(ToolkitWindowBackend, FlushedPortDrawingIsShown) {
    OffscreenWindowBackend backend;
    ASSERT_TRUE(backend.started) << backend.error;
    std::string error;
    WindowRef w = WindowFromLayout(R"(<nib><window name="w" bounds="0 0 40 30"/></nib>)");
    ShowWindow(w);
    const auto dir = TempDir("flush");
    auto centre = [&](const char* name) {
        const std::string path = (dir / name).string();
        EXPECT_TRUE(ToolkitScreenshot(w, path, &error)) << error;
        std::vector<uint8_t> px;
        int width = 0, height = 0;
        EXPECT_TRUE(PlatformReadPNG(path, px, width, height));
        return px.empty() ? -1 : int(px[size_t(15 * width + 20) * 4 + 1]);
    };
    EXPECT_EQ(centre("start.png"), 0xEC);  // the window's ground
    SetPortWindowPort(w);
    const Rect all{0, 0, 30, 40};
    PaintRect(&all);  // black, behind the toolkit's back
    EXPECT_EQ(centre("before.png"), 0xEC);
    QDFlushPortBuffer(GetWindowPort(w), nullptr);
    EXPECT_EQ(centre("after.png"), 0);
    DisposeWindow(w);
}

}  // namespace
