// Layout files: what a good one makes, what a broken one reports (file and
// line), and windows whose custom controls need a registered class.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "toolkit_fixture.h"

namespace {

// Feeds layout texts to the toolkit through files in temporary folders and checks what comes of
// them. Loading has two stages: making a nib reference reads and checks the text, and making a
// window from it looks up the window's name and the classes of its custom controls. Malformed text
// therefore fails at the first call, an unknown window or class only at the second. After a
// failure the tests read ToolkitLastError before they make another toolkit call, so that the
// message belongs to the call just checked.
const char* const kGood = R"(<?xml version="1.0"?>
<nib>
  <window name="w" title="Test" bounds="10 20 410 320">
    <control kind="slider" signature="Sldr" id="2" bounds="10 10 200 30" min="-5" max="5" value="3"/>
    <control kind="text" signature="Lgnd" id="2" bounds="10 40 200 60" text="caf&#233;"/>
    <control kind="checkbox" signature="Keep" id="1" bounds="10 70 200 90" hidden="true"/>
    <control kind="choice" signature="Medi" id="1" bounds="10 100 300 120" items="A|B|C" value="2"/>
    <control kind="button" bounds="10 130 100 150" text="OK" command="ok  " default="true"/>
  </window>
</nib>)";

TEST(ToolkitLayout, GoodLayoutMakesWindowWithItsControls) {
    WindowRef w = WindowFromLayout(kGood);
    ASSERT_TRUE(w);
    EXPECT_FALSE(IsWindowVisible(w));  // made hidden
    Rect port;
    GetPortBounds(GetWindowPort(w), &port);
    // Layout bounds run left, top, right, bottom, and the port starts at its own zero: "10 20 410
    // 320" gives 410 - 10 = 400 across and 320 - 20 = 300 down.
    EXPECT_EQ(port.right, 400);
    EXPECT_EQ(port.bottom, 300);

    // A control is found by signature and id together; the slider and the text both have id 2.
    ControlRef slider = ControlOf(w, "Sldr", 2);
    ASSERT_TRUE(slider);
    EXPECT_EQ(GetControl32BitMinimum(slider), -5);
    EXPECT_EQ(GetControl32BitMaximum(slider), 5);
    EXPECT_EQ(GetControl32BitValue(slider), 3);
    SetControl32BitValue(slider, 99);  // clamped to the range
    EXPECT_EQ(GetControl32BitValue(slider), 5);
    EXPECT_EQ(GetControlOwner(slider), w);

    // Text is kept in Mac Roman: é is 0x8E there.
    char text[16];
    Size n = 0;
    ASSERT_EQ(GetControlData(ControlOf(w, "Lgnd", 2), 0, kControlStaticTextTextTag, sizeof text,
                             text, &n),
              noErr);
    // The string is built from the returned length, not up to a terminator. Four bytes are
    // expected, where UTF-8 would take five.
    EXPECT_EQ(std::string(text, size_t(n)), "caf\x8E");

    EXPECT_FALSE(IsControlVisible(ControlOf(w, "Keep", 1)));
    ShowControl(ControlOf(w, "Keep", 1));
    // This is the control's own state: it reads visible although the window itself has not been
    // shown.
    EXPECT_TRUE(IsControlVisible(ControlOf(w, "Keep", 1)));
    EXPECT_EQ(GetControl32BitMaximum(ControlOf(w, "Medi", 1)), 3);
    // The choice has three items and counts them from 1, so value 2 is "B" and the maximum is 3.
    EXPECT_EQ(GetControl32BitValue(ControlOf(w, "Medi", 1)), 2);

    // Starts as a non-null value so that the null check below proves the failing call cleared it.
    ControlRef none = reinterpret_cast<ControlRef>(1);
    const ControlID missing{FourCC("Nope"), 1};
    EXPECT_EQ(GetControlByID(w, &missing, &none), errUnknownControl);
    EXPECT_EQ(none, nullptr);
    DisposeWindow(w);
}

TEST(ToolkitLayout, BrokenLayoutsNameFileAndLine) {
    struct Case {
        const char* body;  // the lines after <nib>
        int line;
        // A part of the message, looked for anywhere in it, so the rest of the wording may change.
        const char* says;
    } cases[] = {
        {"<window name=\"w\" bounds=\"0 0 10\"/>", 2, "four numbers"},
        {"<window bounds=\"0 0 10 10\"/>", 2, "needs a name"},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"dial\" bounds=\"0 0 1 "
         "1\"/></window>",
         3, "unknown control kind \"dial\""},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"slider\" signature=\"Sld\" "
         "bounds=\"0 0 1 "
         "1\"/></window>",
         3, "four-character code"},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n\n<control kind=\"slider\" bounds=\"0 0 10 "
         "10\" min=\"5\" "
         "max=\"1\"/></window>",
         4, "min is above max"},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"slider\" bounds=\"0 0 10 "
         "10\" "
         "value=\"x\"/></window>",
         3, "not a whole number"},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"text\" bounds=\"0 0 200 "
         "10\"/></window>",
         3, "outside its window"},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"custom\" bounds=\"0 0 10 "
         "10\"/></window>",
         3, "needs class="},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"choice\" bounds=\"0 0 10 "
         "10\" "
         "items=\"one\"/></window>",
         3, "a choice needs items"},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"text\" colour=\"red\" "
         "bounds=\"0 0 10 "
         "10\"/></window>",
         3, "unknown attribute \"colour\""},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"text\" signature=\"Lgnd\" "
         "id=\"1\" bounds=\"0 0 "
         "10 10\"/>\n"
         "<control kind=\"text\" signature=\"Lgnd\" id=\"1\" bounds=\"0 0 10 10\"/></window>",
         4, "same signature and id"},
        {"<window name=\"w\" bounds=\"0 0 10 10\"/>\n<window name=\"w\" bounds=\"0 0 10 10\"/>", 3,
         "a second window"},
        {"<window name=\"w\" bounds=\"0 0 10 10\">\n<button/></window>", 3, "unexpected <button>"},
        {"<window name=\"w\" position=\"centre\" bounds=\"0 0 10 10\"/>", 2,
         "position=\"centre\" is neither fixed nor over-parent"},
        {"<window name=\"w\" bounds=\"0 0 10 10\">\n</nib>", 2, "not well-formed"},
        // Sizes no screen has, also where right - left no longer fits 16 bits.
        {"<window name=\"w\" bounds=\"-32768 0 32767 10\"/>", 2,
         "a window of 65535 x 10 pixels is larger than any screen"},
        {"<window name=\"w\" bounds=\"0 0 32767 32767\"/>", 2,
         "larger than any screen (at most 16384 a side)"},
        {"<window name=\"w\" bounds=\"0 -20000 100 0\"/>", 2, "a window of 100 x 20000"},
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"text\" bounds=\"-32768 0 "
         "32767 10\"/></window>",
         3, "outside its window"},
        // The file's garbage bytes come back escaped, not as they are.
        {"<window name=\"w\" bounds=\"0 0 100 100\">\n<control kind=\"d\x1b[2J\xff\" bounds=\"0 0 "
         "1 1\"/></window>",
         3, "unknown control kind \"d\\x1B[2J\\xFF\""},
    };
    const auto dir = TempDir("broken");
    for (const Case& c : cases) {
        // Each case overwrites the same file. WriteFile's stream is a temporary that closes before
        // the function returns, so the text is complete when the toolkit opens it.
        const std::string path =
            WriteFile(dir / "broken.nib", std::string("<nib>\n") + c.body + "\n</nib>\n");
        IBNibRef nib = reinterpret_cast<IBNibRef>(1);
        EXPECT_EQ(CreateNibReferenceWithPath(path.c_str(), &nib), kToolkitLayoutBrokenErr)
            << c.body;
        EXPECT_EQ(nib, nullptr);
        const std::string why = ToolkitLastError();
        EXPECT_NE(why.find(path + ":" + std::to_string(c.line) + ":"), std::string::npos) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // Well-formed XML with another root element counts as a broken layout, while an absent file
    // has its own code, fnfErr.
    const std::string notNib = WriteFile(dir / "other.nib", "<layout/>");
    IBNibRef nib = nullptr;
    EXPECT_EQ(CreateNibReferenceWithPath(notNib.c_str(), &nib), kToolkitLayoutBrokenErr);
    EXPECT_EQ(CreateNibReferenceWithPath((dir / "absent.nib").c_str(), &nib), fnfErr);
    // What is not a regular file is refused at once: a FIFO no one writes
    // to would otherwise hold the window back for ever.
    const std::string fifo = (dir / "fifo.nib").string();
    // mkfifo fails when the name is taken, so this needs a folder that holds no earlier FIFO; the
    // process number in its name sees to that.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.nib");
    for (const std::string& odd : {fifo, (dir / "folder.nib").string()}) {
        EXPECT_EQ(CreateNibReferenceWithPath(odd.c_str(), &nib), kToolkitLayoutBrokenErr) << odd;
        // Compared in full, and without a line number, since the refusal is about the file and not
        // its text.
        EXPECT_EQ(std::string(ToolkitLastError()),
                  "cannot read layout " + odd + ": it is not a regular file");
    }
    // The largest window there may be is still made.
    WindowRef big = WindowFromLayout("<nib><window name=\"w\" bounds=\"-100 0 16284 1\"/></nib>");
    // The width is 16284 - (-100) = 16384, exactly the limit.
    ASSERT_TRUE(big);
    DisposeWindow(big);
    // One pixel past the limit; windows made in code obey it too, and report it by returning null.
    EXPECT_EQ(NewToolkitWindow("code", "Code", 16385, 10), nullptr);
}

TEST(ToolkitLayout, MissingWindowAndUnregisteredClassFail) {
    const char* layout = R"(<nib><window name="w" bounds="0 0 100 100">
        <control kind="custom" class="test.layout.box" signature="Box " id="1" bounds="0 0 50 50"/>
      </window></nib>)";
    const std::string path = WriteFile(TempDir("classes") / "c.nib", layout);
    IBNibRef nib = nullptr;
    // Succeeds although the class is not registered yet. The one reference then serves every
    // window made below, before, during and after the registration.
    ASSERT_EQ(CreateNibReferenceWithPath(path.c_str(), &nib), noErr);
    WindowRef w = nullptr;
    EXPECT_EQ(CreateWindowFromNib(nib, CFStr("other"), &w), kIBCarbonRuntimeCantFindObject);
    EXPECT_NE(std::string(ToolkitLastError()).find("no window named \"other\""), std::string::npos);

    EXPECT_EQ(CreateWindowFromNib(nib, CFStr("w"), &w), errUnknownControl);
    EXPECT_EQ(w, nullptr);
    EXPECT_NE(
        std::string(ToolkitLastError()).find("control class \"test.layout.box\" is not registered"),
        std::string::npos)
        << ToolkitLastError();

    static const EventTypeSpec kEvents[] = {{kEventClassControl, kEventControlDraw},
                                            {kEventClassControl, kEventControlOwningWindowChanged}};
    // Static, so that the lambda can use it without a capture; a capturing lambda would not
    // convert to a handler function pointer.
    static int owningWindowChanged = 0;
    auto handler = [](EventHandlerCallRef, EventRef e, void*) -> OSStatus {
        // The comparison adds 1 or 0, so draw events leave the count alone.
        owningWindowChanged += GetEventKind(e) == kEventControlOwningWindowChanged;
        return noErr;
    };
    ToolboxObjectClassRef cls = nullptr;
    ASSERT_EQ(RegisterToolboxObjectClass(CFStr("test.layout.box"), nullptr, 2, kEvents, handler,
                                         nullptr, &cls),
              noErr);
    // A second registration of a name is refused and the first stays in force, as the window made
    // next shows.
    EXPECT_EQ(RegisterToolboxObjectClass(CFStr("test.layout.box"), nullptr, 2, kEvents, handler,
                                         nullptr, nullptr),
              hiObjectClassExistsErr);
    ASSERT_EQ(CreateWindowFromNib(nib, CFStr("w"), &w), noErr);
    EXPECT_EQ(GetControlKind(ControlOf(w, "Box ", 1)), kToolkitCustom);
    // Checked before the window is disposed of, so the one event counted comes from making it.
    EXPECT_EQ(owningWindowChanged, 1);
    DisposeWindow(w);

    EXPECT_EQ(UnregisterToolboxObjectClass(cls), noErr);
    // The same reference fails again, so classes are looked up each time a window is made and not
    // remembered from the earlier success.
    EXPECT_EQ(CreateWindowFromNib(nib, CFStr("w"), &w), errUnknownControl);
    DisposeNibReference(nib);
}

}  // namespace
