// The frei0r filter as a host meets it: the module loaded with dlopen, its
// description and parameters, instances that start from the saved settings
// without writing them, and frames equal to the plug-in's own effect and
// fade, also when parameters change between frames and instances render on
// threads of their own.
#include <dlfcn.h>
#include <gtest/gtest.h>

extern "C" {
#include <frei0r.h>
}

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "PixelBlendReference.h"
#include "effect/DataHandling.h"
#include "effect/callpixelfx.h"
#include "effect/fadeblend.h"
#include "prefs/prefsloader.h"

namespace fs = std::filesystem;

namespace {

// The module's entry points, looked up as a host looks them up.
struct Frei0rModule {
    void* handle = nullptr;
    int (*init)() = nullptr;
    void (*pluginInfo)(f0r_plugin_info_t*) = nullptr;
    void (*paramInfo)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*construct)(unsigned, unsigned) = nullptr;
    void (*destruct)(f0r_instance_t) = nullptr;
    void (*setParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*getParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*update)(f0r_instance_t, double, const uint32_t*, uint32_t*) = nullptr;

    template <class F>
    void find(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(handle, name));
    }
    bool load() {
        handle = dlopen(ZOR_FREI0R_MODULE, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        find(init, "f0r_init");
        find(pluginInfo, "f0r_get_plugin_info");
        find(paramInfo, "f0r_get_param_info");
        find(construct, "f0r_construct");
        find(destruct, "f0r_destruct");
        find(setParam, "f0r_set_param_value");
        find(getParam, "f0r_get_param_value");
        find(update, "f0r_update");
        return init && pluginInfo && paramInfo && construct && destruct && setParam && getParam &&
               update && init() == 1;
    }
};

Frei0rModule& Module() {
    static Frei0rModule m;
    static const bool loaded = m.load();
    if (!loaded) ADD_FAILURE() << "cannot load " << ZOR_FREI0R_MODULE << ": " << dlerror();
    return m;
}

// An instance that goes when the test does.
struct Instance {
    Instance(unsigned w, unsigned h) : width(int(w)), height(int(h)), f(Module().construct(w, h)) {}
    ~Instance() {
        if (f) Module().destruct(f);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    void set(int index, double value) { Module().setParam(f, &value, index); }
    double get(int index) {
        double value = -1234;
        Module().getParam(f, &value, index);
        return value;
    }
    std::vector<uint32_t> render(const std::vector<uint32_t>& in, double time) {
        std::vector<uint32_t> out(in.size(), 0xDEADBEEF);
        Module().update(f, time, in.data(), out.data());
        return out;
    }
    int width, height;
    f0r_instance_t f;
};

// A frame of BGRA pixels in which every byte value turns up in every
// channel, alpha included.
std::vector<uint32_t> TestFrame(int w, int h, int seed = 0) {
    std::vector<uint32_t> frame(size_t(w) * h);
    auto* bytes = reinterpret_cast<uint8_t*>(frame.data());
    for (size_t i = 0; i < frame.size() * 4; ++i)
        bytes[i] = uint8_t(i * 7 + (i / 4) * 13 + seed * 29);
    return frame;
}

// A fade or a duration as the parameters take it.
double Seconds(double s) { return s / 10000; }

// The settings of a test as the plug-in keeps them.
struct Look {
    int16_t cyan, magenta, yellow;
    relRect rect;
};

pluginDataRec ConfigOf(const Look& look) {
    pluginDataRec c{};
    ResetConfig(&c, true);
    c.sliders[1] = look.cyan;
    c.sliders[2] = look.magenta;
    c.sliders[3] = look.yellow;
    c.startRel = look.rect;
    return c;
}

void SetLook(Instance& inst, const Look& look) {
    inst.set(0, look.cyan / 100.0);
    inst.set(1, look.magenta / 100.0);
    inst.set(2, look.yellow / 100.0);
    inst.set(3, look.rect.left);
    inst.set(4, look.rect.right);
    inst.set(5, look.rect.top);
    inst.set(6, look.rect.bottom);
}

// What the bundle makes of the same frame: its pixels in the plug-in's own
// byte order in an offscreen image, its effect, and the host's blend of the
// unprocessed frame with the opacity the bundle computes (none: -1).
std::vector<uint32_t> BundleFrame(const std::vector<uint32_t>& bgra, int w, int h, const Look& look,
                                  int opacity = cNoBlend) {
    const Rect bounds{0, 0, int16_t(h), int16_t(w)};
    GWorldPtr source = nullptr, target = nullptr;
    NewGWorld(&source, 32, &bounds, nullptr, nullptr, 0);
    NewGWorld(&target, 32, &bounds, nullptr, nullptr, 0);
    auto rowOf = [](GWorldPtr gw, int v) {
        PixMapHandle pm = GetGWorldPixMap(gw);
        return reinterpret_cast<uint32_t*>(GetPixBaseAddr(pm) + intptr_t(v) * GetPixRowBytes(pm));
    };
    for (int v = 0; v < h; ++v)
        for (int x = 0; x < w; ++x)
            rowOf(source, v)[x] = __builtin_bswap32(bgra[size_t(v) * w + x]);
    pluginDataRec config = ConfigOf(look);
    DoPixelEffect(source, target, &config, 0, 1);
    if (opacity != cNoBlend)
        BlendPixelsReference(GetGWorldPixMap(source), GetGWorldPixMap(target), bounds, bounds,
                             opacity);
    std::vector<uint32_t> out(size_t(w) * h);
    for (int v = 0; v < h; ++v)
        for (int x = 0; x < w; ++x) out[size_t(v) * w + x] = __builtin_bswap32(rowOf(target, v)[x]);
    DisposeGWorld(source);
    DisposeGWorld(target);
    return out;
}

fs::path PrefsFile() { return fs::path(std::getenv("XDG_CONFIG_HOME")) / "kelzo-Prefs"; }

std::string FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Frei0rFilter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Module().handle);
        // Every test starts with no saved settings.
        for (const auto& e : fs::directory_iterator(PrefsFile().parent_path()))
            fs::remove_all(e.path());
    }
};

TEST_F(Frei0rFilter, DescribesAFilterOnBGRAPixelsWithItsParametersInTheirOrder) {
    f0r_plugin_info_t info{};
    Module().pluginInfo(&info);
    EXPECT_STREQ(info.name, "zorvane");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_BGRA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    ASSERT_EQ(info.num_params, 12);
    const char* names[] = {"cyan",   "magenta", "yellow",   "left",     "right",  "top",
                           "bottom", "fade in", "fade out", "duration", "amount", "time unit"};
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t p{};
        Module().paramInfo(&p, i);
        EXPECT_STREQ(p.name, names[i]) << i;
        EXPECT_EQ(p.type, F0R_PARAM_DOUBLE) << names[i];
        EXPECT_TRUE(p.explanation && *p.explanation) << names[i];
    }
    // Past the end nothing is filled in.
    f0r_param_info_t none{"untouched", 77, nullptr};
    Module().paramInfo(&none, 12);
    Module().paramInfo(&none, -1);
    EXPECT_STREQ(none.name, "untouched");
}

TEST_F(Frei0rFilter, ParametersReadBackAsTheyWereSet) {
    Instance inst(16, 8);
    ASSERT_TRUE(inst.f);
    struct Case {
        int index;
        double set, expected;
    } cases[] = {
        {0, 0.8, 0.8},         {0, 0.333, 0.33},  // sliders move in whole steps
        {1, 0.0, 0.0},         {2, 1.0, 1.0},    {0, 1.5, 1.0},
        {2, -0.05, 0.0},  // act as given, read back within 0..1
        {3, -0.125, 0.0},      {4, 1.25, 1.0},   {5, 0.3, 0.3},
        {6, 0.7, 0.7},                         // edges held to the frame
        {7, 0.00025, 0.00025}, {8, 1.0, 1.0},  // seconds / 10000
        {9, 12.0, 0.0012},                     // above 1: seconds, as the parameter once was
        {10, 0.4, 0.4},        {10, 1.5, 1.0},   {10, -1.0, 0.0},  // amount
        {11, 0.5, 0.5},        {11, 0.9, 1.0},   {11, 0.1, 0.0},  // time unit: the nearest of three
    };
    for (const Case& c : cases) {
        inst.set(c.index, c.set);
        EXPECT_DOUBLE_EQ(inst.get(c.index), c.expected)
            << "parameter " << c.index << " set to " << c.set;
    }
    // Not a number, or no such parameter, changes nothing.
    inst.set(0, 0.7);
    inst.set(0, std::nan(""));
    EXPECT_DOUBLE_EQ(inst.get(0), 0.7);
    inst.set(12, 0.2);
    inst.set(-1, 0.2);
    EXPECT_DOUBLE_EQ(inst.get(9), 0.0012);
}

TEST_F(Frei0rFilter, StartsFromTheSavedSettingsAndNeverWritesThem) {
    {  // no saved settings: the defaults, which change nothing
        Instance inst(16, 8);
        ASSERT_TRUE(inst.f);
        const double defaults[] = {0.5, 0.5, 0.5, 0, 1, 0, 1, 0, 0, 0, 1, 0};
        for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(inst.get(i), defaults[i]) << i;
        const auto in = TestFrame(16, 8);
        EXPECT_EQ(inst.render(in, 0), in);
        EXPECT_FALSE(fs::exists(PrefsFile())) << "the filter made a preferences file";
    }

    const Look look{80, 30, 70, {0.25, 0.75, 0.125, 0.875}};
    pluginDataRec saved = ConfigOf(look);
    EnsurePrefsFile();
    ASSERT_TRUE(SaveConfig(&saved));
    const std::string before = FileBytes(PrefsFile());
    const auto stamp = fs::last_write_time(PrefsFile());
    {
        Instance inst(64, 40);
        ASSERT_TRUE(inst.f);
        const double expected[] = {0.8, 0.3, 0.7, 0.25, 0.75, 0.125, 0.875, 0, 0, 0, 1, 0};
        for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(inst.get(i), expected[i]) << i;
        const auto in = TestFrame(64, 40);
        EXPECT_EQ(inst.render(in, 0), BundleFrame(in, 64, 40, look));
    }
    EXPECT_EQ(FileBytes(PrefsFile()), before);
    EXPECT_EQ(fs::last_write_time(PrefsFile()), stamp);

    // A damaged file gives the defaults and stays where and as it is: only
    // the plug-in mends it.
    std::ofstream(PrefsFile(), std::ios::binary | std::ios::trunc) << "not a resource file";
    {
        Instance inst(16, 8);
        ASSERT_TRUE(inst.f);
        EXPECT_DOUBLE_EQ(inst.get(0), 0.5);
    }
    EXPECT_EQ(FileBytes(PrefsFile()), "not a resource file");
    for (const auto& e : fs::directory_iterator(PrefsFile().parent_path()))
        EXPECT_EQ(e.path().string().find(".damaged"), std::string::npos) << e.path();
}

TEST_F(Frei0rFilter, FramesAreThePlugInsEffectBitForBit) {
    const Look looks[] = {
        {80, 30, 70, {0.25, 0.75, 0.25, 0.75}},
        {100, 0, 100, {0, 1, 0, 1}},
        {0, 100, 0, {0.1, 0.37, 0.6, 0.99}},  // edges that truncate
        {-20,
         150,
         50,
         {-0.5, 0.5, 0.5, 1.5}},               // a rectangle reaching outside, factors out of range
        {50, 50, 50, {0, 1, 0, 1}},            // the defaults: a copy
        {90, 10, 40, {0.75, 0.25, 0.2, 0.8}},  // inverted: nothing recoloured
        {70, 70, 70, {0.013, 0.987, 0.0, 0.5}},
    };
    // Rows of several vectors with a tail, on one thread; and a frame large
    // enough for the instance's threads, whose bands must meet exactly.
    for (auto [w, h] : {std::pair{523, 24}, std::pair{1283, 721}})
        for (const Look& look : looks) {
            Instance inst{unsigned(w), unsigned(h)};
            ASSERT_TRUE(inst.f);
            SetLook(inst, look);
            const auto in = TestFrame(w, h, look.cyan);
            EXPECT_EQ(inst.render(in, 0.5), BundleFrame(in, w, h, look))
                << w << "x" << h << ", sliders " << look.cyan << " " << look.magenta << " "
                << look.yellow << ", rect " << look.rect.left << " " << look.rect.right << " "
                << look.rect.top << " " << look.rect.bottom;
        }
}

TEST_F(Frei0rFilter, EdgesFarOutsideTheFrameReachPastItWithoutWrappingRound) {
    // On 1920 pixels, 18 frame widths pass the bundle's 16-bit rectangle.
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        relRect wild, same;  // same: the rectangle held to the frame, as it acts
    };
    const Case cases[] = {
        {{0.25, 18, 0, 1}, {0.25, 1, 0, 1}},  {{0.25, inf, 0, 1}, {0.25, 1, 0, 1}},
        {{-inf, 0.5, 0, 1}, {0, 0.5, 0, 1}},  {{-1e300, 1e300, 0, 1}, {0, 1, 0, 1}},
        {{-18, 18, -1e9, 1e9}, {0, 1, 0, 1}}, {{0, 1, 0.5, 2e4}, {0, 1, 0.5, 1}},
        {{20, 30, 0, 1}, {1, 1, 0, 1}},  // wholly past the right edge: nothing recoloured
    };
    const int w = 1920, h = 4;
    const auto in = TestFrame(w, h, 3);
    for (const Case& c : cases) {
        Instance inst(w, h);
        ASSERT_TRUE(inst.f);
        SetLook(inst, Look{100, 0, 100, c.wild});
        EXPECT_EQ(inst.render(in, 0), BundleFrame(in, w, h, Look{100, 0, 100, c.same}))
            << "rect " << c.wild.left << " " << c.wild.right << " " << c.wild.top << " "
            << c.wild.bottom;
    }
}

// FFmpeg unloads the module at the end of every graph. Each load here is a
// copy of the module under a name of its own, so that it is really loaded
// and unloaded (the suite's own handle keeps the module itself loaded);
// the sanitizer build's leak check at the program's end then sees whatever
// a load left behind.
TEST_F(Frei0rFilter, LoadingAndUnloadingTheModuleLeavesNothingBehind) {
    const Look look{80, 30, 70, {0.25, 0.75, 0.125, 0.875}};
    pluginDataRec saved = ConfigOf(look);
    EnsurePrefsFile();
    ASSERT_TRUE(SaveConfig(&saved));  // so each load reads settings from the file
    const fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")) / "modules";
    fs::create_directories(dir);
    for (int load = 0; load < 3; ++load) {
        const fs::path copy = dir / ("zorvane-" + std::to_string(load) + ".so");
        fs::copy_file(ZOR_FREI0R_MODULE, copy, fs::copy_options::overwrite_existing);
        void* handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        auto init = reinterpret_cast<int (*)()>(dlsym(handle, "f0r_init"));
        auto deinit = reinterpret_cast<void (*)()>(dlsym(handle, "f0r_deinit"));
        auto construct = reinterpret_cast<f0r_instance_t (*)(unsigned, unsigned)>(
            dlsym(handle, "f0r_construct"));
        auto destruct = reinterpret_cast<void (*)(f0r_instance_t)>(dlsym(handle, "f0r_destruct"));
        ASSERT_TRUE(init && deinit && construct && destruct);
        ASSERT_EQ(init(), 1);
        f0r_instance_t instance = construct(32, 16);
        ASSERT_TRUE(instance);
        destruct(instance);
        deinit();
        EXPECT_EQ(dlclose(handle), 0) << dlerror();
    }
}

TEST_F(Frei0rFilter, AParameterChangedBetweenFramesTakesEffectAtTheNextFrame) {
    Instance inst(48, 16);
    ASSERT_TRUE(inst.f);
    Look look{80, 30, 70, {0.25, 0.75, 0.25, 0.75}};
    SetLook(inst, look);
    const auto in = TestFrame(48, 16);
    EXPECT_EQ(inst.render(in, 0), BundleFrame(in, 48, 16, look));
    inst.set(0, 0.2);
    inst.set(4, 1.0);
    look.cyan = 20;
    look.rect.right = 1.0;
    EXPECT_EQ(inst.render(in, 1.0 / 30), BundleFrame(in, 48, 16, look));
}

TEST_F(Frei0rFilter, FadesBlendTheUnprocessedFrameBackAsTheBundleDoes) {
    // 30 frames a second, a clip of 60 frames, fades of 15 frames; a frame
    // small enough for one thread, and one the instance's threads share.
    for (auto [w, h] : {std::pair{40, 24}, std::pair{1280, 720}}) {
        const Look look{90, 20, 80, {0.1, 0.9, 0.2, 0.8}};
        Instance inst{unsigned(w), unsigned(h)};
        ASSERT_TRUE(inst.f);
        SetLook(inst, look);
        inst.set(7, Seconds(0.5));
        inst.set(8, Seconds(0.5));
        inst.set(9, 2.0);  // above 1: seconds
        const auto in = TestFrame(w, h, 3);
        for (int frame : {0, 1, 5, 14, 15, 30, 45, 46, 50, 59}) {
            const int opacity = FadeOpacity(15, 15, frame, 60);
            EXPECT_EQ(inst.render(in, frame / 30.0), BundleFrame(in, w, h, look, opacity))
                << "frame " << frame;
            // The same in place, where the unprocessed frame is the output.
            auto inPlace = in;
            Module().update(inst.f, frame / 30.0, inPlace.data(), inPlace.data());
            EXPECT_EQ(inPlace, BundleFrame(in, w, h, look, opacity))
                << "frame " << frame << " in place";
        }
        // Duration 0 turns the fades off.
        inst.set(9, 0);
        EXPECT_EQ(inst.render(in, 0), BundleFrame(in, w, h, look));
    }
}

// A clip of 60 frames at 30 a second with a fade-in of 15 frames.
class Frei0rFadeIn : public Frei0rFilter {
protected:
    void SetUp() override {
        Frei0rFilter::SetUp();
        ASSERT_TRUE(inst.f);
        SetLook(inst, look);
        inst.set(7, Seconds(0.5));
        inst.set(9, Seconds(2));
    }
    static constexpr int w = 40, h = 24;
    const Look look{90, 20, 80, {0.1, 0.9, 0.2, 0.8}};
    Instance inst{w, h};
    const std::vector<uint32_t> in = TestFrame(w, h, 5);
};

TEST_F(Frei0rFadeIn, AmountScalesTheBlendAsTheFadesWeightDoes) {
    for (double amount : {0.0, 0.25, 0.5, 1.0})
        for (int frame : {0, 5, 14, 15, 40}) {
            inst.set(10, amount);
            const double shown = frame < 15 ? frame / 15.0 : 1.0;
            const int opacity =
                amount == 1 ? FadeOpacity(15, 0, frame, 60) : FadeOpacityForPercent(shown * amount);
            EXPECT_EQ(inst.render(in, frame / 30.0), BundleFrame(in, w, h, look, opacity))
                << "amount " << amount << ", frame " << frame;
        }
    inst.set(10, 0);  // none of the effect: the frame as it came
    EXPECT_EQ(inst.render(in, 1.0), in);
}

TEST_F(Frei0rFadeIn, TheTimeUnitParameterOverridesTheAutomaticChoice) {
    // This program is no libavfilter: automatic is seconds.
    const auto atFrame5 = BundleFrame(in, w, h, look, FadeOpacity(15, 0, 5, 60));
    EXPECT_EQ(inst.render(in, 5 / 30.0), atFrame5);
    inst.set(11, 1);  // milliseconds
    EXPECT_EQ(inst.render(in, 5000 / 30.0), atFrame5);
    inst.set(11, 0.5);  // seconds
    EXPECT_EQ(inst.render(in, 5 / 30.0), atFrame5);
}

TEST_F(Frei0rFilter, InstancesRenderOnThreadsOfTheirOwn) {
    const int w = 160, h = 64, frames = 12;
    const Look looks[] = {{80, 30, 70, {0.25, 0.75, 0.25, 0.75}},
                          {10, 90, 20, {0, 1, 0, 1}},
                          {60, 60, 0, {0.5, 1, 0, 0.5}},
                          {100, 100, 100, {0.1, 0.2, 0.3, 0.9}}};
    std::vector<std::vector<uint32_t>> expected, got(std::size(looks));
    for (int i = 0; i < int(std::size(looks)); ++i)
        expected.push_back(
            BundleFrame(TestFrame(w, h, i), w, h, looks[i], FadeOpacity(4, 0, frames - 1, frames)));
    std::vector<std::thread> threads;
    for (int i = 0; i < int(std::size(looks)); ++i)
        threads.emplace_back([&, i] {
            Instance inst(w, h);  // constructed at the same time as the others, too
            SetLook(inst, looks[i]);
            inst.set(7, Seconds(4 / 30.0));
            inst.set(9, Seconds(frames / 30.0));
            const auto in = TestFrame(w, h, i);
            std::vector<uint32_t> out(in.size());
            for (int f = 0; f < frames; ++f)
                Module().update(inst.f, f / 30.0, in.data(), out.data());
            got[i] = out;
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < int(std::size(looks)); ++i)
        EXPECT_EQ(got[i], expected[i]) << "instance " << i;
}

TEST_F(Frei0rFilter, RefusesFrameSizesTheEffectCannotAddress) {
    for (auto [w, h] : {std::pair{0u, 8u}, {8u, 0u}, {32768u, 8u}, {8u, 40000u}}) {
        Instance inst(w, h);
        EXPECT_EQ(inst.f, nullptr) << w << "x" << h;
    }
    Instance odd(13, 7);  // sizes frei0r asks to be multiples of 8 still work
    ASSERT_TRUE(odd.f);
    const auto in = TestFrame(13, 7);
    odd.set(0, 0.9);
    EXPECT_EQ(odd.render(in, 0), BundleFrame(in, 13, 7, {90, 50, 50, {0, 1, 0, 1}}));
}

}  // namespace
