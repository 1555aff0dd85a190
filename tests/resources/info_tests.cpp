// The filter description: through the built bundle and the public header,
// and with string lists of awkward lengths through the plug-in's code.
#include <gtest/gtest.h>

#include <cstring>

#include "FakeHost.h"
#include "HYPlugin.h"
#include "ResourceTestSupport.h"
#include "host/basicfx.h"
#include "platform/Resources.h"

namespace {

// The three records that a description call fills. One test keeps the first call's result here for
// comparison, the other passes the members straight to the plug-in's code.
struct Records {
    HYPluginGetInfo info{};
    HY2PluginGetInfo info2{};
    HY3PluginGetInfo info3{};
};

}  // namespace

TEST(FilterDescription, FilledThroughTheBundleAndTheSameEveryTime) {
    TempFolder prefs;
    setenv("XDG_CONFIG_HOME", prefs.path.c_str(), 1);
    InFreshProcess([] {
        std::string why;
        HYPluginEntryProc entry = LoadBuiltBundleEntry(&why);
        ASSERT_TRUE(entry) << why;
        struct Case {
            uint32_t flagsIn, flagsOut;
            int32_t selected;
        };
        // The flags show that 0x1380 is added to what the host passed in: 0 gives 0x1380, and 1
        // keeps its bit and gives 0x1381. The selections of 0 and 90 frames have to come back as
        // the frame counts.
        for (const Case c : {Case{0, 0x1380, 0}, Case{1, 0x1381, 90}}) {
            SCOPED_TRACE(c.flagsIn);
            Records first;
            for (int call = 0; call < 2; ++call) {
                FakeHost host(entry);
                // Garbage in every field the description sets.
                std::memset(&host.info, 0x5A, sizeof host.info);
                // A field the plug-in forgets keeps the 0x5A pattern and fails its check. Both
                // calls start from the same pattern, so bytes that nobody sets still compare equal
                // between them.
                std::memset(&host.info2, 0x5A, sizeof host.info2);
                std::memset(&host.info3, 0x5A, sizeof host.info3);
                // The inputs go in after the fill, which would otherwise overwrite them.
                host.info.pluginFlags = c.flagsIn;
                host.info.bestThumbOffset = 77;
                host.info2.selectedFrames = c.selected;
                ASSERT_EQ(host.Call(kPlugGetInfo), kPluginOK);
                const HYPluginGetInfo& i = host.info;
                EXPECT_EQ(i.pluginType, kPluginFilterType);
                EXPECT_EQ(i.pluginFlags, c.flagsOut);
                EXPECT_EQ(i.framesToBeRendered, c.selected);
                EXPECT_EQ(i.takeFromClipBefore, 0);
                EXPECT_EQ(i.takeFromClipAfter, c.selected);
                EXPECT_EQ(i.minSpeedFrames, 0);
                EXPECT_EQ(i.maxSpeedFrames, 0);
                EXPECT_EQ(i.mustTakeFromSingleClips, 0);
                EXPECT_EQ(i.bestThumbOffset, 77);  // not the description's
                EXPECT_EQ(host.info2.baseMemoryNeeded, 50000);
                const char* captions[] = {"Cyan", "Magenta", "Yellow"};
                for (int n = 0; n < 3; ++n) {
                    const auto& s = host.info2.filterSliders[n];
                    EXPECT_EQ(s.defaultValue, 0.5f);
                    EXPECT_STREQ(s.label, captions[n]);
                    EXPECT_STREQ(s.minLabel, "Less");
                    EXPECT_STREQ(s.maxLabel, "More");
                }
                EXPECT_STREQ(host.info3.buttonTitle, "Settings...");
                EXPECT_STREQ(host.info2.group, "Colour");
                // The first call is kept and the second compared with it byte by byte. That covers
                // fields with no check of their own, and would reveal anything that depends on the
                // call or on leftover memory.
                if (call == 0) {
                    // Byte copies, so that padding compares too.
                    std::memcpy(&first.info, &host.info, sizeof first.info);
                    std::memcpy(&first.info2, &host.info2, sizeof first.info2);
                    std::memcpy(&first.info3, &host.info3, sizeof first.info3);
                } else {
                    EXPECT_EQ(std::memcmp(&first.info, &host.info, sizeof first.info), 0);
                    EXPECT_EQ(std::memcmp(&first.info2, &host.info2, sizeof first.info2), 0);
                    EXPECT_EQ(std::memcmp(&first.info3, &host.info3, sizeof first.info3), 0);
                }
            }
        }
    });
}

// Entries that fill a field exactly, overflow it, or are missing: no text
// runs past its field, and every field ends in its zero.
TEST(FilterDescription, TextsAreCutToTheirFields) {
    TempFolder dir;
    auto list = [](std::vector<std::string> entries) {
        std::vector<uint8_t> out;
        platform::BuildStringList(entries, out);
        return out;
    };
    platform::ResourceFileContents c;
    // The label field holds 127 characters and a zero. The a's fill it exactly; the b's, at 255
    // the longest a length byte can express, have to be cut to 127.
    c.resources.push_back(
        {kStringListType, 128, 0, "", list({std::string(127, 'a'), std::string(255, 'b')})});
    c.resources.push_back({kStringListType, 129, 0, "", list({"x"})});
    // 40 characters for a button title that holds 31, while the 31 of list 17000 fill the group
    // field exactly.
    c.resources.push_back({kStringListType, 130, 0, "", list({std::string(40, 't')})});
    c.resources.push_back({kStringListType, 17000, 0, "", list({std::string(31, 'g')})});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::SerializeResourceFile(c, bytes));
    WriteBytes(dir / "strings", bytes);
    FSSpec spec{};
    ASSERT_EQ(FSPathMakeFSSpec(dir / "strings", &spec), noErr);
    // An opened resource file becomes the current one, which is how the lists made here are found
    // by the code under test. It has to stay open until EffectGetInfo has returned.
    const int16_t ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(ref, 0);

    Records r;
    // 0x5A is the letter Z, so a text without its closing zero would run on into Z's and fail the
    // comparisons, where zeroed records would hide the mistake.
    std::memset(&r.info, 0x5A, sizeof r.info);
    std::memset(&r.info2, 0x5A, sizeof r.info2);
    std::memset(&r.info3, 0x5A, sizeof r.info3);
    HYPluginParams params{};
    params.getInfo = &r.info;
    params.getInfo2 = &r.info2;
    params.getInfo3 = &r.info3;
    params.getInfo2->selectedFrames = 5;
    EXPECT_EQ(EffectGetInfo(0, &params), kPluginOK);
    // The checks below run after the file is closed, so the texts must have been copied into the
    // records.
    CloseResFile(ref);

    const auto& s = r.info2.filterSliders;
    EXPECT_EQ(std::string(s[0].label), std::string(127, 'a'));
    EXPECT_EQ(s[0].label[127], 0);
    EXPECT_EQ(std::string(s[1].label), std::string(127, 'b'));
    EXPECT_STREQ(s[2].label, "");  // list 128 has no third entry
    EXPECT_STREQ(s[0].minLabel, "x");
    // List 129 has a single entry, so the second text comes out empty instead of keeping the fill
    // pattern.
    EXPECT_STREQ(s[0].maxLabel, "");
    EXPECT_EQ(std::string(r.info3.buttonTitle), std::string(31, 't'));
    EXPECT_EQ(std::string(r.info2.group), std::string(31, 'g'));
}
