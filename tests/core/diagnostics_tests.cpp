// The failure convention: assertions and Terminate end the process after
// their stop alert; notifications show a caution alert and go on.
#include <gtest/gtest.h>

#include <string>

#include "platform/Alerts.h"
#include "platform/Process.h"
#include "support/commonprocs.h"

namespace {

// The presenter is a plain function with no object behind it, so what it sees is kept in globals.
// They describe the latest alert only.
std::string gLastInformative, gLastMessage;
int gButtons = 0;
AlertType gLastType = -1;
// Stands in for a person at the alert: it records the texts, counts the buttons that are not null
// and answers with the default button, so the calling code carries on at once.
DialogItemIndex capture(const AlertSpec& alert) {
    gLastType = alert.type;
    gLastMessage = alert.message;
    gLastInformative = alert.informative;
    gButtons = 0;
    for (const char* b : alert.buttons) gButtons += b ? 1 : 0;
    return alert.defaultButton;
}

class Diagnostics : public testing::Test {
protected:
    // SetAlertPresenter hands back the presenter it replaces. Restoring that one in TearDown also
    // undoes a test's own switch to nullptr.
    void SetUp() override { previous_ = SetAlertPresenter(&capture); }
    void TearDown() override { SetAlertPresenter(previous_); }
    AlertPresenter previous_ = nullptr;
};

}  // namespace

TEST_F(Diagnostics, AssertOnANilPointerShowsTheStopAlertAndEndsTheProcess) {
    // The capturing presenter writes nothing, so with it in place the pattern below would find no
    // text to match.
    SetAlertPresenter(nullptr);  // the child prints the alert to standard error
    EXPECT_EXIT(
        Assert(nullptr, "Nil theConfig on DoConfig"), testing::ExitedWithCode(kExitToShellStatus),
        "\\[stop alert\\] Assertion Failure\n  Assertion failed in: Nil theConfig on DoConfig\n");
    int here = 0;
    Assert(&here, "never shown");  // a real pointer shows nothing
}

TEST_F(Diagnostics, LongLocationsAreCutAt255Characters) {
    // The first byte of a Str255 is its length, hence the limit of 255. The prefix takes 21
    // characters, so 21 + 250 = 271 is cut and 255 - 21 = 234 of the x's remain.
    Str255 desc;
    PStrFromC(desc, "Assertion failed in: ");
    const std::string location(250, 'x');
    PStrAppendC(desc, location.c_str());
    EXPECT_EQ(desc[0], 255);
    SetAlertPresenter(nullptr);
    EXPECT_EXIT(Assert(nullptr, location.c_str()), testing::ExitedWithCode(kExitToShellStatus),
                "Assertion failed in: " + std::string(234, 'x') + "\n");
}

TEST_F(Diagnostics, TerminateNeverReturnsAndStandardStopDoes) {
    // The child inherits the capturing presenter and prints no alert, so the pattern is empty and
    // the exit status alone is checked.
    EXPECT_EXIT(Terminate(PStr("OpenNibWindow Failed"), PStr("because")),
                testing::ExitedWithCode(kExitToShellStatus), "");
    StandardStop(PStr("Stopped"), PStr("and back"));
    EXPECT_EQ(gLastType, kAlertStopAlert);
    EXPECT_EQ(gLastMessage, "Stopped");
    EXPECT_EQ(gButtons, 1);
}

TEST_F(Diagnostics, NotifyShowsACautionAlertWithOneOkButton) {
    Notify(PStr("Cannot locate manual in bundle"));
    EXPECT_EQ(gLastType, kAlertCautionAlert);
    EXPECT_EQ(gLastMessage, "Internal Notification:");
    EXPECT_EQ(gLastInformative, "Cannot locate manual in bundle");
    EXPECT_EQ(gButtons, 1);
    // An empty last title stands for no second button. Both calls return 1, the default button
    // that capture answers with; the count of 2 belongs to the second call.
    EXPECT_EQ(StandardWarning(PStr("h"), PStr("d"), PStr("ok"), PStr("")), 1);
    EXPECT_EQ(StandardWarning(PStr("h"), PStr("d"), PStr("ok"), PStr("Cancel")), 1);
    EXPECT_EQ(gButtons, 2);
}
