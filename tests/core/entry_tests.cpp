// The entry point, through the built bundle and the public header, each
// case in a fresh process so that the first call is the first call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "FakeHost.h"
#include "HYPlugin.h"
#include "effect/PluginDefines.h"
#include "platform/Memory.h"

namespace {

HYPluginEntryProc entryOrSkip() {
    std::string why;
    HYPluginEntryProc entry = LoadBuiltBundleEntry(&why);
    if (!entry) ADD_FAILURE() << "cannot load the bundle: " << why;
    return entry;
}

// Runs body in a child process and expects it to exit 0. The child's
// preferences live in a folder of its own, never the user's.
template <class Body>
void inFreshProcess(Body body) {
    EXPECT_EXIT(
        {
            char dir[] = "/tmp/zor-entry-XXXXXX";
            if (!mkdtemp(dir)) std::exit(3);
            setenv("XDG_CONFIG_HOME", dir, 1);
            body();
            std::filesystem::remove_all(dir);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

TEST(Entry, NilBlockGivesBadParamsAndAllocatesNothing) {
    inFreshProcess([] {
        HYPluginEntryProc entry = entryOrSkip();
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry(0, nullptr), kPluginBadParams);
        FakeHost host(entry);
        EXPECT_EQ(host.Call(7), kPluginOK);  // a later valid call still initialises
        EXPECT_EQ(host.allocations.size(), 1u);
    });
}

TEST(Entry, OldInterfaceGivesAppIsTooOld) {
    inFreshProcess([] {
        HYPluginEntryProc entry = entryOrSkip();
        ASSERT_TRUE(entry);
        FakeHost host(entry);
        host.params.interfaceVersion = 3;
        EXPECT_EQ(host.Call(kPlugGetInfo), kPluginAppIsTooOld);
        EXPECT_TRUE(host.allocations.empty());
        host.params.interfaceVersion = 4;
        EXPECT_EQ(host.Call(7), kPluginOK);
        EXPECT_EQ(host.allocations.size(), 1u);
    });
}

TEST(Entry, FirstCallAllocatesTheConfigurationOnceWhateverTheSelector) {
    for (HYPluginSelector selector : {7, 3, 4, 0, 12}) {
        SCOPED_TRACE(int(selector));
        inFreshProcess([selector] {
            HYPluginEntryProc entry = entryOrSkip();
            ASSERT_TRUE(entry);
            FakeHost host(entry);
            EXPECT_EQ(host.Call(selector), kPluginOK);
            ASSERT_EQ(host.allocations.size(), 1u);
            EXPECT_EQ(host.allocations[0], Size(sizeof(pluginDataRec)));
            // The block holds the defaults (no preferences file yet).
            const auto* config = reinterpret_cast<const pluginDataRec*>(host.blocks[0]);
            EXPECT_EQ(config->startRel.left, 0.0);
            EXPECT_EQ(config->startRel.right, 1.0);
            EXPECT_EQ(config->endRel.bottom, 1.0);
            EXPECT_EQ(config->sliders[1], 50);
            EXPECT_EQ(config->sliders[3], 50);
            EXPECT_EQ(config->sliders[4], 0);
            EXPECT_EQ(config->frameStartColor.red, 65535);
            EXPECT_EQ(config->frameEndColor.red, 0);
            EXPECT_EQ(config->mediaType, 1);
            EXPECT_TRUE(config->outside);
            EXPECT_FALSE(config->keepProps);
            EXPECT_EQ(host.Call(selector), kPluginOK);
            EXPECT_EQ(host.allocations.size(), 1u);
            EXPECT_EQ(host.disposals, 0);
        });
    }
}
