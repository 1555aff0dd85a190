// The settings window's commands, played as a person would, and what OK
// and Cancel leave in the configuration and the preferences file.
#include <cstring>

#include "DialogFixture.h"
#include "dialog/configdlghandler.h"
#include "dialog/dlgUtils.h"
#include "effect/DataHandling.h"
#include "effect/relrects.h"
#include "prefs/prefsloader.h"

namespace {

// The settings of a record, without its two image references.
bool SameSettings(const pluginDataRec& a, const pluginDataRec& b) {
    pluginDataRec x = a, y = b;
    // Both image references are cleared on copies, so the caller's records stay as they were and
    // two records that differ only in those addresses still match. The memcmp covers the whole
    // record, so a setting added to the struct is compared without a change here.
    x.theOriginalImage = y.theOriginalImage = nullptr;
    x.theRendered = y.theRendered = nullptr;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

std::vector<int32_t> Fetches(const FakeHost& host) {  // after the click's own frame
    // An empty list returns early because begin() + 1 would step past its end. A list of {20, 20,
    // 24} comes back as {20, 24}.
    if (host.framesRequested.empty()) return {};
    return std::vector<int32_t>(host.framesRequested.begin() + 1, host.framesRequested.end());
}

TEST_F(DialogTest, FrameButtonsStepWithinTheClipAndFetchItsFrames) {
    // Scrubber value n stands for host frame 20 + n, so value 5 is frame 25. The command steps
    // past either end expect no fetch: "next at the last" lists 20 for the press and 29 for the
    // drag, and nothing for Adva.
    const struct {
        const char* what;
        std::string steps;
        int32_t value;
        const char* counter;
        std::vector<int32_t> fetched;  // host frame numbers
    } cases[] = {
        {"next from the first", "click-control Adva 1\n", 1, "1/9", {21}},
        {"previous at the first", "click-control Revi 1\n", 0, "0/9", {}},
        // A drag on the scrubber shows the frame under the press first.
        {"next from 4",
         "drag-control ClpS 1 to 4 steps 1\nclick-control Adva 1\n",
         5,
         "5/9",
         {20, 24, 25}},
        {"next at the last",
         "drag-control ClpS 1 to 9 steps 1\ncommand Adva\n",
         9,
         "9/9",
         {20, 29}},
        {"previous from the last",
         "drag-control ClpS 1 to 9 steps 1\ncommand Revi\ncommand Revi\n",
         7,
         "7/9",
         {20, 29, 28, 27}},
    };
    for (const auto& c : cases) {
        // The host outlives each case. Without this, Fetches would drop only the very first frame
        // of the whole test and report the earlier cases' frames again.
        host_.framesRequested.clear();
        // The window of another format opens on the frame the workspace shows.
        const std::string shown = "expect-value ClpS 1 " + std::to_string(c.value) +
                                  "\nexpect-text ClpM 1 \"" + c.counter + "\"\n";
        // The same value and counter are checked before and after the switch to PAL. The expected
        // lists hold no entry for the switch, so reopening must not request a frame of its own.
        Click(c.steps + shown + "choose Medi 1 PAL\nexpect-window configPAL\n" + shown +
                  "command 'not!'\n",
              20);
        EXPECT_EQ(Fetches(host_), c.fetched) << c.what;
    }
    EXPECT_EQ(host_.LiveFrames(), 0) << "every frame fetched was released";
}

TEST_F(DialogTest, SlidersChangeTheirSlotTheirLabelAndThePreview) {
    config_->sliders[5] = 7;  // a spare slot: hidden, its label still set
    Click(
        "expect-text Lgnd 5 \"7%\"\n"
        "drag-control Sldr 2 to 75 steps 6\n"
        "expect-text Lgnd 2 \"75%\"\n"
        "drag-control Sldr 3 to 0 steps 3\n"
        "expect-text Lgnd 3 \"0%\"\n"
        "screenshot sliders\n"
        "expect-visible Sldr 4 no\nexpect-visible Lgnd 5 no\nexpect-visible Labl 6 no\n"
        "expect-visible Colr 1 no\nexpect-visible CLgd 6 no\nexpect-visible Rect 2 no\n"
        "command 'ok  '\n");
    // Slider 1 is never dragged and must still hold 50, which shows that a drag writes only to the
    // slot with its control's number.
    EXPECT_EQ(config_->sliders[1], 50);
    EXPECT_EQ(config_->sliders[2], 75);
    EXPECT_EQ(config_->sliders[3], 0);
    pluginDataRec saved{};
    // The file is read into a separate record, so the check does not look at the memory the dialog
    // itself changed.
    ResetConfig(&saved, true);
    ASSERT_TRUE(ReadConfig(&saved));
    EXPECT_EQ(saved.sliders[2], 75) << "OK saves";
}

TEST_F(DialogTest, CancelRestoresEverySettingAndLeavesThePrefsFileAlone) {
    config_->sliders[1] = 30;
    config_->startRel = relRect{0.25, 0.5, 0.25, 0.5};
    // Saving first puts a known file in place. The check below that it is not empty matters,
    // because two missing files would also compare as equal.
    ASSERT_TRUE(SaveConfig(config_));
    const std::string before = PrefsBytes();
    ASSERT_FALSE(before.empty());
    const pluginDataRec settings = *config_;
    // The edits span two windows: choosing HD opens a second one, and Escape is pressed there.
    // Cancel must therefore return to the settings from before the click, not to those the HD
    // window opened with. Slider 1 has to read 30 again after being dragged to 90 and then reset.
    Click(
        "drag-control Sldr 1 to 90\n"
        "drag-control Clip 1 from 200 135 to 260 200 steps 3\n"
        "click-control Sall 1\nclick-control Keep 1\nclick-control Rset 1\n"
        "choose Medi 1 HD\nexpect-window configHD\n"
        "drag-control Sldr 3 to 10\n"
        "key Escape\n");
    EXPECT_TRUE(SameSettings(*config_, settings));
    EXPECT_EQ(PrefsBytes(), before);
}

TEST_F(DialogTest, AnotherFormatReopensOnTheSameSettingsAndFrame) {
    // Cancel in the new window: format 1 and every setting come back.
    const pluginDataRec settings = *config_;
    Click(
        "drag-control Sldr 2 to 80\ndrag-control ClpS 1 to 3 steps 1\n"
        "choose Medi 1 PAL\nexpect-window configPAL\n"
        "expect-value ClpS 1 3\nexpect-text ClpM 1 \"3/9\"\nexpect-value Sldr 2 80\nexpect-text "
        "Lgnd 2 \"80%\"\n"
        "expect-value Medi 1 2\nscreenshot pal\n"
        "command 'not!'\n");
    EXPECT_TRUE(SameSettings(*config_, settings));
    // The comparison above only shows that the format did not change; this line pins it to 1, so
    // the later change to 2 is a real one.
    EXPECT_EQ(config_->mediaType, 1);

    // OK in the new window saves the new format and the earlier sliders.
    Click("drag-control Sldr 1 to 70\nchoose Medi 1 PAL\nexpect-window configPAL\nkey Return\n");
    // The configuration keeps this 2 for the rest of the test, which is why the last session
    // starts in PAL and its choice of PAL picks the format already set.
    EXPECT_EQ(config_->mediaType, 2);
    pluginDataRec saved{};
    ResetConfig(&saved, true);
    ASSERT_TRUE(ReadConfig(&saved));
    EXPECT_EQ(saved.mediaType, 2);
    EXPECT_EQ(saved.sliders[1], 70);

    // The format already set keeps the window open.
    Click("choose Medi 1 PAL\nexpect-window configPAL\ncommand 'ok  '\n");
    EXPECT_EQ(config_->mediaType, 2);
}

TEST_F(DialogTest, ResetInThePalWindowKeepsPal) {
    // The sliders and the keep flag start away from the values expected after the reset (50 and
    // off), so a reset that skipped them would show.
    config_->mediaType = cMediaPAL;
    config_->sliders[1] = 10;
    config_->sliders[3] = 95;
    config_->startRel = relRect{0.1, 0.3, 0.2, 0.4};
    config_->keepProps = true;
    Click(
        "expect-window configPAL\nexpect-value Keep 1 1\nclick-control Rset 1\n"
        "expect-window configPAL\nexpect-value Sldr 1 50\nexpect-text Lgnd 3 \"50%\"\nexpect-value "
        "Keep 1 0\n"
        "command 'ok  '\n");
    pluginDataRec defaults{};
    ResetConfig(&defaults, true);
    // Format is the one setting a reset must leave alone, so it is put into the expected record by
    // hand; everything else has to equal what ResetConfig gives.
    defaults.mediaType = cMediaPAL;
    EXPECT_TRUE(SameSettings(*config_, defaults));
}

TEST_F(DialogTest, WholeFrameAndKeepProportions) {
    config_->startRel = relRect{0.2, 0.4, 0.2, 0.3};
    config_->keepProps = true;  // Sall does not care
    Click("click-control Sall 1\ncommand 'ok  '\n");
    EXPECT_EQ(config_->startRel.left, 0.0);
    EXPECT_EQ(config_->startRel.right, 1.0);
    EXPECT_EQ(config_->startRel.top, 0.0);
    EXPECT_EQ(config_->startRel.bottom, 1.0);

    // Switched on, the rectangle takes the preview's 540 x 360 shape.
    config_->keepProps = false;
    config_->startRel = relRect{0.25, 0.75, 0.25, 0.5};
    Click("click-control Keep 1\nexpect-value Keep 1 1\ncommand 'ok  '\n");
    EXPECT_TRUE(config_->keepProps);
    // Rect lists top, left, bottom, right, so this box is 540 wide and 360 high. The expected 270
    // x 180 has the same 3:2 shape.
    const Rect box{20, 20, 380, 560};
    const Rect r = Rel2Rect(config_->startRel, box);
    EXPECT_EQ(r.right - r.left, 270);
    EXPECT_EQ(r.bottom - r.top, 180);
    // The flag was left on by the session before, so the same click now switches it off.
    Click("click-control Keep 1\nexpect-value Keep 1 0\ncommand 'ok  '\n");
    EXPECT_FALSE(config_->keepProps);
}

TEST_F(DialogTest, AColourCommandTakesTheHiddenBoxsColour) {
    // Each channel keeps its high byte: 65535 gives 255, 32768 gives 128 and 255 gives 0. Packed
    // as 0xFF8000 that is 16744448, and unpacking puts each byte back in the high half, so 255
    // becomes 65280.
    config_->colors[2] = RGBColor{65535, 32768, 255};
    Click("command Col2\nexpect-value Colr 2 16744448\ncommand 'ok  '\n");
    // Through the box's packed value: the low byte of each channel goes.
    EXPECT_EQ(config_->colors[2].red, 65280);
    EXPECT_EQ(config_->colors[2].green, 32768);
    EXPECT_EQ(config_->colors[2].blue, 0);
}

TEST_F(DialogTest, AboutOpensOverTheWindowAndChangesNothing) {
    config_->sliders[2] = 64;
    const pluginDataRec settings = *config_;
    // About is closed once with Return and once with 'not!'. The first 'not!' must end only the
    // About window, since the settings window is expected right after it; the second one ends the
    // session.
    Click(
        "command Info\nexpect-window about\n"
        "expect-text Plug 1 \"Zorvane\"\nexpect-text Vers 1 \"Version 3.0.0 (i386 Universal)\"\n"
        "screenshot about\nkey Return\n"
        "expect-window configNTSC\nexpect-text Lgnd 2 \"64%\"\n"
        "command Info\nexpect-window about\ncommand 'not!'\nexpect-window configNTSC\n"
        "command 'not!'\n");
    EXPECT_TRUE(SameSettings(*config_, settings));
}

// ---- the handler itself -------------------------------------------------------------

OSStatus SendCommandText(const char (&code)[5], WindowRef window = nullptr) {
    // The parameter type takes exactly four characters and the terminating null, so a code of
    // another length does not compile. The handler is called directly, without an event loop, and
    // its status is kept so that the event can be released before returning.
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &e);
    HICommand cmd{};
    cmd.commandID = FourCC(code);
    SetEventParameter(e, kEventParamDirectObject, typeHICommand, sizeof cmd, &cmd);
    const OSStatus status = TheDialogHandler(nullptr, e, window);
    ReleaseEvent(e);
    return status;
}

TEST(DialogCommands, TextsThatDifferInCaseOrSpacesAreNotCommands) {
    // A command matches on all four bytes: 'ok  ' is one with its two trailing spaces, while a
    // change of case or a moved space makes it unknown. Col0 and Col7 have the right case and are
    // still refused.
    const char codes[][5] = {"OK  ", "ok !", " ok ", "info", "INFO",
                             "col1", "Col0", "Col7", "adva", "sall"};
    WindowRef window = NewToolkitWindow("w", "w", 40, 30);
    pluginWorkSpace workSpace{};
    AttachWorkSpace(window, &workSpace);
    for (const auto& code : codes) {
        // The 5 is set afresh for each code, so the -1 below proves that the handler wrote the
        // field even for a command it does not handle.
        workSpace.itemHit = 5;
        EXPECT_EQ(SendCommandText(code, window), eventNotHandledErr) << code;
        EXPECT_EQ(workSpace.itemHit, -1) << code;
    }
    DisposeWindow(window);
}

TEST(DialogCommands, AWindowWithoutAWorkspaceCarriesOutNothing) {
    WindowRef window = NewToolkitWindow("w", "w", 40, 30);
    // These codes are valid commands, so the refusal comes from the missing workspace alone.
    // Looping over the list turns each literal into a plain pointer; the cast restores the array
    // type, which fits because every literal here is five bytes long.
    for (const char* code : {"ok  ", "Adva", "Sall"})
        EXPECT_EQ(SendCommandText(*reinterpret_cast<const char(*)[5]>(code), window),
                  eventNotHandledErr)
            << code;
    DisposeWindow(window);
}

TEST(DialogCommands, WindowNamesByFormat) {
    const struct {
        int16_t format;
        const char* name;
    } cases[] = {
        {1, "configNTSC"}, {2, "configPAL"}, {3, "configHD"}, {0, "configNTSC"}, {7, "configNTSC"}};
    // Formats other than 1, 2 and 3, here 0 and 7, fall back to the NTSC name. The text is
    // compared, not the pointers.
    for (const auto& c : cases) EXPECT_STREQ(ConfigWindowName(c.format), c.name) << c.format;
}

}  // namespace
