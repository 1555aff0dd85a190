// A host that opens the plug-in's executable with dlopen alone, never
// through the bundle API, still gets the plug-in's description texts: the
// plug-in opens its own bundle on its first call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HYHost.h"

namespace {

TEST(BareLoad, APluginOpenedWithDlopenDescribesItselfWithItsBundlesTexts) {
    const char* bin = std::getenv("ZOR_BIN_DIR");
    ASSERT_TRUE(bin);
    const std::string file = std::string(bin) + "/Zorvane.bundle/Contents/Linux/zor.so";
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto entry = reinterpret_cast<HYPluginEntryProc>(dlsym(handle, "main"));
    ASSERT_TRUE(entry);

    HYPluginGetInfo info{};
    HY2PluginGetInfo info2{};
    HY3PluginGetInfo info3{};
    HYPluginParams params{};
    params.interfaceVersion = kHYPluginInterfaceVersion;
    params.selector = kPlugGetInfo;
    params.procs.NewPtrClear = &NewPtrClear;
    params.procs.DisposePtr = &DisposePtr;
    params.getInfo = &info;
    params.getInfo2 = &info2;
    params.getInfo3 = &info3;
    ASSERT_EQ(entry(0, &params), kPluginOK);
    EXPECT_STREQ(info2.filterSliders[0].label, "Cyan");
    EXPECT_STREQ(info2.filterSliders[2].maxLabel, "More");
    EXPECT_STRNE(info3.buttonTitle, "");
    EXPECT_STRNE(info2.group, "");
    // The library stays loaded: the plug-in keeps its configuration.
}

}  // namespace
