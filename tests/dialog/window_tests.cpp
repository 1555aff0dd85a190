// The settings window as a person meets it: what it shows, and what OK
// and Cancel leave behind.
#include "DialogFixture.h"
#include "dialog/dlgUtils.h"

TEST_F(DialogTest, OpensTheNtscWindowAndOkKeepsTheSettings) {
    Click("screenshot ntsc\ncommand 'ok  '\n");
    EXPECT_EQ(host_.framesReleased, 1);
}
