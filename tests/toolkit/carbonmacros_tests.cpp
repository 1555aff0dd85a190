// The window and control helpers: command codes and numbers as text, the
// Simple* operations on a window of the built bundle, and the nib loader's
// fatal paths (each in a fresh process).
#include <climits>
#include <string>

#include "FakeHost.h"
#include "platform/Process.h"
#include "support/carbonmacros.h"
#include "support/commonprocs.h"
#include "toolkit_fixture.h"

namespace {

// A Str255 holds its length in byte 0 and its characters from byte 1, with no terminator to rely
// on. For "not!" the bytes are 4, n, o, t, !, so the string is built from s + 1 with s[0]
// characters.
std::string Text(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

TEST(CarbonMacros, CommandCodesAndNumbersAsText) {
    Str255 s;
    const struct {
        UInt32 code;
        const char* text;
    } codes[] = {{FourCC("ok  "), "ok  "}, {FourCC("not!"), "not!"}, {FourCC("Sldr"), "Sldr"}};
    // The two blanks of "ok  " must survive: the comparison goes by the length byte, so a result
    // trimmed to "ok" would fail.
    for (const auto& c : codes) {
        CommandID2Str(c.code, s);
        EXPECT_EQ(Text(s), c.text);
    }
    // INT32_MIN is the edge case: its magnitude, 2147483648, does not fit in an SInt32, so a
    // conversion that simply negates the number first would overflow.
    const struct {
        SInt32 n;
        const char* text;
    } numbers[] = {{-9874, "-9874"},
                   {0, "0"},
                   {7, "7"},
                   {2147483647, "2147483647"},
                   {INT32_MIN, "-2147483648"}};
    for (const auto& n : numbers) {
        Num2Text(n.n, s);
        EXPECT_EQ(Text(s), n.text);
    }
}

// Gives each test its own "probe" window, opened through the same call the plug-in's helpers use
// and disposed of afterwards, so changed values and hidden controls do not carry over to the next
// test.
class CarbonMacrosWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // The bundle is loaded before the window is asked for by bundle ID. If this fails, the
        // test body is skipped and why supplies the reason.
        ASSERT_TRUE(LoadBuiltBundleEntry(&why)) << why;
        w_ = OpenNibWindowFromCFBundle(ZOR_BUNDLE_ID, "toolkit-test", "probe");
        ASSERT_TRUE(w_);
    }
    void TearDown() override { DisposeWindow(w_); }
    WindowRef w_ = nullptr;
};

TEST_F(CarbonMacrosWindow, OpensHiddenAndReachesControlsBySignatureAndNumber) {
    EXPECT_FALSE(IsWindowVisible(w_));
    ControlRef slider = SimpleGetControlByID(w_, FourCC("Sldr"), 1);
    ASSERT_TRUE(slider);
    // Same signature, other number: both parts must match for a control to be found.
    EXPECT_EQ(SimpleGetControlByID(w_, FourCC("Sldr"), 2), nullptr);
    const Rect box = GetControlBox(slider);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.right, 300);
    EXPECT_EQ(box.bottom, 74);

    SimpleSetControlValueByID(w_, FourCC("Sldr"), 1, 75);
    EXPECT_EQ(SimpleGetControlValueByID(w_, FourCC("Sldr"), 1), 75);
    // A missing control reads as 0, which a caller cannot tell from a control whose value is 0.
    EXPECT_EQ(SimpleGetControlValueByID(w_, FourCC("Gone"), 1), 0);
    SimpleSetControlValueByID(w_, FourCC("Gone"), 1, 5);  // nothing to set

    char buf[32];
    Size n = 0;
    ControlRef label = SimpleGetControlByID(w_, FourCC("Lgnd"), 1);
    SimpleSetControlText(w_, FourCC("Lgnd"), 1, PStr("75%"));
    GetControlData(label, 0, kControlStaticTextTextTag, sizeof buf, buf, &n);
    // The text is taken by the length returned in n, so the check does not depend on a terminator
    // in buf.
    EXPECT_EQ(std::string(buf, size_t(n)), "75%");
    // The empty string has to replace the "75%" set above, taking n from 3 to 0, rather than count
    // as nothing to do.
    SimpleSetControlText(w_, FourCC("Lgnd"), 1, PStr(""));
    GetControlData(label, 0, kControlStaticTextTextTag, sizeof buf, buf, &n);
    EXPECT_EQ(n, 0);

    SimpleHideControl(w_, FourCC("Keep"), 1);
    // A hidden control is still found by its ID; otherwise it could not be shown again.
    EXPECT_FALSE(IsControlVisible(SimpleGetControlByID(w_, FourCC("Keep"), 1)));
    SimpleShowControl(w_, FourCC("Keep"), 1);
    EXPECT_TRUE(IsControlVisible(SimpleGetControlByID(w_, FourCC("Keep"), 1)));
    SimpleHideControl(w_, FourCC("Nope"), 3);  // no such control: nothing happens
    SimpleShowControl(w_, FourCC("Nope"), 3);
    SimpleSetControlText(w_, FourCC("Nope"), 3, PStr("x"));
}

// Every way a window cannot be made is a stop alert and ExitToShell's
// status, 70: never an error's low byte, which can read as a signal (136).
TEST(CarbonMacrosDeathTest, NibFailuresEndTheProcessWithAnAlertAndStatus70) {
    // Loaded ahead of the first EXPECT_EXIT, so the child processes have the bundle too and stop
    // at the failure their case describes.
    std::string why;
    ASSERT_TRUE(LoadBuiltBundleEntry(&why)) << why;
    const struct {
        const char *id, *nib, *window, *says;
    } cases[] = {
        {ZOR_BUNDLE_ID, "nowhere", "configNTSC",
         "OpenNibWindow Failed.*Unable to CreateNibReferenceWithCFBundle for \"" ZOR_BUNDLE_ID
         "/nowhere\" as it returned errcode #-10962\\."},
        // An empty nib name opens "zor".
        {ZOR_BUNDLE_ID, "", "absent",
         "zor.nib.*no window named \"absent\".*OpenNibWindow Failed.*Unable to "
         "CreateWindowFromNib for \"absent\" of \"zor\" as it returned errcode #-10960\\."},
        {ZOR_BUNDLE_ID, "toolkit-test", "absent",
         "no window named \"absent\".*Unable to CreateWindowFromNib for \"absent\" of "
         "\"toolkit-test\" as it returned errcode #-10960\\."},
        // The clip control's class is registered only while the settings
        // window runs.
        {ZOR_BUNDLE_ID, "zor", "configNTSC",
         "zor.nib:[0-9]+: window \"configNTSC\": control class \".*\\.clip\" is not "
         "registered.*Unable to CreateWindowFromNib for \"configNTSC\" of \"zor\" as it "
         "returned errcode #-30584\\."},
        {"net.kelzo.nobody", "zor", "about",
         "Assertion failed in: Cannot allocate bundle for ID = net.kelzo.nobody"},
    };
    // A process's exit status keeps only one byte. Since -30584 is -120 * 256 + 136, passing that
    // error to exit would report 136, which a shell also shows for signal 8 (128 + 8). The fixed
    // status avoids this, and the error number is checked in the alert's text instead.
    for (const auto& c : cases)
        EXPECT_EXIT(OpenNibWindowFromCFBundle(c.id, c.nib, c.window),
                    ::testing::ExitedWithCode(kExitToShellStatus), c.says)
            << c.nib << " " << c.window;
}

}  // namespace
