// The frame path against a recording: every host callback in its order with
// its arguments, and a hash of every image handed to the host and of every
// output frame, for hyhost renders of the default clip (fades, the
// placeholder) and for the fake host's frame cases, the failures included.
// Work taken out of the frame path must leave all of it as it was.
//
// After a change meant to alter the frames or the callbacks, record again:
//   ZOR_RECORD_GOLDEN=1 build/bin/frame_golden_tests
// which rewrites tests/render/golden/ in the source tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FakeHost.h"
#include "HYPlugin.h"
#include "platform/PNGFile.h"
#include "platform/QuickDraw.h"
#include "platform/Testing.h"

namespace fs = std::filesystem;

namespace {

// The fallback stands in only for an unset variable; one set to nothing gives an empty string. The
// value is copied, so a later setenv cannot change it under the caller.
std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

fs::path GoldenDir() { return fs::path(Env("ZOR_SOURCE_DIR", ".")) / "tests/render/golden"; }

// A file that cannot be opened reads as empty text, which is why ExpectGolden checks that the
// recording exists before it compares.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares with the recording, or records when asked to.
void ExpectGolden(const std::string& name, const std::string& actual) {
    // The name may hold folders of its own, since the whole parent path is created before
    // recording.
    const fs::path file = GoldenDir() / name;
    // Anything but an empty value asks for a recording, "0" included. Nothing is compared then, so
    // a recording run says nothing about whether the frames changed.
    if (!Env("ZOR_RECORD_GOLDEN", "").empty()) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << actual;
        return;
    }
    // ASSERT_TRUE leaves this function only: the calling test goes on to its next recording.
    ASSERT_TRUE(fs::exists(file)) << file << " is missing";
    const std::string expected = ReadText(file);
    if (expected == actual) return;
    // The first line that differs says more than two pages of text.
    std::istringstream e(expected), a(actual);
    std::string el, al;
    // Both texts are read in step, and the first difference ends the search, as one changed
    // callback would often shift every line after it.
    for (int line = 1;; ++line) {
        const bool moreE = bool(std::getline(e, el)), moreA = bool(std::getline(a, al));
        if (!moreE && !moreA) break;
        // Comparing the lines alone would miss a text that ends early: where one has an empty line
        // and the other has ended, both strings are empty and only the two flags differ.
        if (el != al || moreE != moreA) {
            ADD_FAILURE() << name << " line " << line << ": recorded \"" << (moreE ? el : "<end>")
                          << "\", now \"" << (moreA ? al : "<end>") << "\"";
            return;
        }
    }
}

// Exclusive-or, then multiply, byte by byte, wrapping at 64 bits. Handing one result in as h for
// the next bytes gives the same hash as one run over all of them, which HashRect relies on to join
// rows. No bytes give h back unchanged. Another constant here would make every recorded hash
// differ.
uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Sixteen digits and the closing zero fill the 17 characters. Leading zeros are kept, so 255 gives
// 00000000000000ff and every hash has the same width.
std::string Hex(uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The pixel bytes of an image's rectangle (clipped to its bounds), row by row.
uint64_t HashRect(PixMapHandle pm, const Rect& r) {
    Rect b;
    GetPixBounds(pm, &b);
    uint64_t h = 1469598103934665603ull;
    // The rectangle is in the image's own coordinates, which need not begin at 0. In bounds with
    // top 10, row 12 is the third in memory, hence v - b.top below.
    const int top = std::max(r.top, b.top), bottom = std::min(r.bottom, b.bottom);
    const int left = std::max(r.left, b.left), right = std::min(r.right, b.right);
    // Only the pixels are hashed, 4 bytes each, never the padding that row bytes may add: 37
    // pixels give 148 bytes a row. The test on right and left keeps a negative width from becoming
    // a huge size_t. An empty overlap returns the starting value.
    for (int v = top; v < bottom && right > left; ++v)
        h = Fnv(reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm)) +
                    intptr_t(v - b.top) * GetPixRowBytes(pm) + intptr_t(left - b.left) * 4,
                size_t(right - left) * 4, h);
    return h;
}

uint64_t HashImage(GWorldPtr image) {
    Rect b;
    GetPortBounds(image, &b);
    return HashRect(GetGWorldPixMap(image), b);
}

// Every slider away from its default and an uneven rectangle, so that every
// channel and both sides of each edge show.
constexpr const char* kSettings =
    "set --slider 1=100 --slider 2=20 --slider 3=10 --rect 0.13,0.81,0.21,0.77";

// Runs a program of the build with a Preferences folder; its status.
int RunTool(const std::string& program, const std::string& args, const fs::path& prefs,
            const fs::path& err) {
    // The paths stand in single quotes, while args is left bare for the shell to split into words.
    // XDG_CONFIG_HOME is set for this one command and not for the test process.
    const std::string cmd = "XDG_CONFIG_HOME='" + prefs.string() + "' '" + Env("ZOR_BIN_DIR", ".") +
                            "/" + program + "' " + args + " >/dev/null 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    // -1 marks a shell that could not be started or did not exit normally, so it cannot be taken
    // for a program's own status.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // The failure carries the program's own messages, but does not stop the test; a caller that
    // cannot go on has to check the status as well.
    if (status != 0) ADD_FAILURE() << program << " " << args << ": " << ReadText(err);
    return status;
}

// hyhost ---------------------------------------------------------------------

class HyhostGolden : public testing::Test {
protected:
    // The process number keeps test processes running side by side out of each other's folders.
    // The settings are stored before any render, and if that fails the test body is skipped.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zor-golden-" + std::to_string(getpid()));
        fs::create_directories(root_ / "prefs");
        ASSERT_EQ(Run("zorprefs", kSettings), 0);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Both programs get the same preferences folder, which is how hyhost comes to render with the
    // settings zorprefs stored in SetUp.
    int Run(const std::string& program, const std::string& args) {
        return RunTool(program, args, root_ / "prefs", root_ / "stderr.txt");
    }

    // "frame N WxH HASH" for each PNG of the pattern, numbered from 1.
    std::string FrameHashes(const std::string& pattern, int count) {
        std::string out;
        for (int n = 1; n <= count; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, pattern.c_str(), n);
            std::vector<uint8_t> pixels;
            int w = 0, h = 0;
            std::string why;
            if (!PlatformReadPNG((root_ / name).string(), pixels, w, h, &why)) {
                ADD_FAILURE() << name << ": " << why;
                break;
            }
            out += "frame " + std::to_string(n) + " " + std::to_string(w) + "x" +
                   std::to_string(h) + " " + Hex(Fnv(pixels.data(), pixels.size())) + "\n";
        }
        return out;
    }

    // Holds all that one test writes: preferences, messages, trace and images. TearDown removes it
    // whole.
    fs::path root_;
};

TEST_F(HyhostGolden, ARenderWithFadesGivesTheRecordedCallbacksAndFrames) {
    // 20 frames, both fades 7: blended, unblended and blended again.
    ASSERT_EQ(Run("hyhost", "render --frames 20 --start 3 --fade-in 7 --fade-out 7 -o '" +
                                (root_ / "f_%03d.png").string() + "' --trace '" +
                                (root_ / "trace.txt").string() + "'"),
              0);
    // The trace and the images are recorded apart, so a failure tells a changed call from a
    // changed pixel.
    ExpectGolden("render_trace.txt", ReadText(root_ / "trace.txt"));
    ExpectGolden("render_frames.txt", FrameHashes("f_%03d.png", 20));
}

// Offset 2 falls inside the fade-in of 6 frames, so the placeholder is taken part way through a
// fade.
TEST_F(HyhostGolden, APlaceholderInAFadeGivesTheRecordedCallbacksAndFrame) {
    ASSERT_EQ(Run("hyhost", "thumbnail --offset 2 --fade-in 6 --fade-out 6 -o '" +
                                (root_ / "thumb.png").string() + "' --trace '" +
                                (root_ / "trace.txt").string() + "'"),
              0);
    ExpectGolden("thumbnail_trace.txt", ReadText(root_ / "trace.txt"));
    ExpectGolden("thumbnail_frame.txt", FrameHashes("thumb.png", 1));
}

// The fake host's frame cases ---------------------------------------------------

HYPluginEntryProc Entry() {
    // Set up once, on the first call, and shared by every case. The settings are stored and
    // XDG_CONFIG_HOME is set before the bundle is loaded, so the plug-in finds this folder
    // whenever it looks the variable up.
    static HYPluginEntryProc entry = [] {
        // Static because the exit handler below captures nothing. Being built before that handler
        // is registered, the string is also destroyed after it has run.
        static const std::string prefs =
            (fs::temp_directory_path() / ("zor-golden-prefs-" + std::to_string(getpid()))).string();
        fs::create_directories(prefs);
        RunTool("zorprefs", kSettings, prefs, fs::path(prefs) / "stderr.txt");
        setenv("XDG_CONFIG_HOME", prefs.c_str(), 1);
        // A forked child inherits the exit handler; comparing process numbers keeps it from
        // removing the folder while the parent still uses it.
        static const pid_t owner = getpid();
        std::atexit([] {
            if (getpid() == owner) fs::remove_all(prefs);
        });
        std::string why;
        HYPluginEntryProc e = LoadBuiltBundleEntry(&why);
        if (!e) ADD_FAILURE() << "cannot load the bundle: " << why;
        return e;
    }();
    return entry;
}

// Logs every callback the plug-in makes, with its arguments and a hash of
// each image it hands over, then passes it on to the fake host.
struct Recorder {
    // All members are static because the callbacks are plain function pointers with no argument
    // that could lead back to a recorder. One host at a time can therefore be recorded.
    static std::string log;
    static HYProcs inner;

    static std::string R(const Rect* r) {
        if (!r) return "nil";
        return std::to_string(r->top) + "," + std::to_string(r->left) + "," +
               std::to_string(r->bottom) + "," + std::to_string(r->right);
    }
    static Ptr newPtrClear(Size size) {
        log += "NewPtrClear " + std::to_string(size) + "\n";
        return inner.NewPtrClear(size);
    }
    static void disposePtr(Ptr p) {
        log += std::string("DisposePtr") + (p ? "" : " nil") + "\n";
        inner.DisposePtr(p);
    }
    static HYPluginResult getFrame(HYPluginInstance instance, int32_t n, GWorldPtr* image,
                                   int16_t w, int16_t h, HYRefDVQuality q, int16_t* volume,
                                   HYFrameCookie* cookie) {
        const HYPluginResult r = inner.GetFrame(instance, n, image, w, h, q, volume, cookie);
        log += "GetFrame " + std::to_string(n) + " " + std::to_string(w) + "x" + std::to_string(h) +
               " q" + std::to_string(q) + " -> " + std::to_string(r) + "\n";
        return r;
    }
    static HYPluginResult releaseFrame(HYPluginInstance instance, HYFrameCookie cookie) {
        // The host's frame must come back as it went out.
        FakeHost* host = FakeHost::Current();
        std::string frame;
        if (host && !host->framesDelivered.empty() && cookie)
            frame = " frame " + Hex(HashImage(host->framesDelivered.back()));
        const HYPluginResult r = inner.ReleaseFrame(instance, cookie);
        log += "ReleaseFrame" + frame + " -> " + std::to_string(r) + "\n";
        return r;
    }
    static HYPluginResult getFilterInfo(HYPluginInstance instance, HYPluginFilterInfo** info) {
        const HYPluginResult r = inner.GetFilterInfo(instance, info);
        log += "GetFilterInfo -> " + std::to_string(r) + "\n";
        return r;
    }
    static void releaseFilterInfo(HYPluginInstance instance, HYPluginFilterInfo* info) {
        log += "ReleaseFilterInfo\n";
        inner.ReleaseFilterInfo(instance, info);
    }
    static HYPluginResult blit(PixMapHandle s, PixMapHandle d, const Rect* sr, const Rect* dr,
                               int16_t opacity) {
        Rect sb{}, db{};
        GetPixBounds(s, &sb);
        GetPixBounds(d, &db);
        log += "Blit " + R(sr) + " -> " + R(dr) + " opacity " + std::to_string(opacity) +
               " source " + R(&sb) + " " + Hex(HashRect(s, sb)) + " dest before " +
               Hex(HashRect(d, db)) + " states " + std::to_string(GetPixelsState(s)) + "/" +
               std::to_string(GetPixelsState(d));
        const HYPluginResult r = inner.Blit(s, d, sr, dr, opacity);
        log += " -> " + std::to_string(r) + "\n";
        return r;
    }
    static HYPluginResult mixAudio(HYPluginInstance instance, HYFrameCookie cookie, int32_t level) {
        const HYPluginResult r = inner.MixAudio(instance, cookie, level);
        log += "MixAudio " + std::to_string(level) + " -> " + std::to_string(r) + "\n";
        return r;
    }
    static void Install(FakeHost& host) {
        inner = host.params.procs;
        host.params.procs = HYProcs{&newPtrClear,   &disposePtr,        &getFrame, &releaseFrame,
                                    &getFilterInfo, &releaseFilterInfo, &blit,     &mixAudio};
    }
};
std::string Recorder::log;
HYProcs Recorder::inner;

void Fill(GWorldPtr image, uint8_t value) {
    PixMapHandle pm = GetGWorldPixMap(image);
    Rect b;
    GetPortBounds(image, &b);
    for (int v = 0; v < b.bottom - b.top; ++v)
        std::memset(GetPixBaseAddr(pm) + v * GetPixRowBytes(pm), value,
                    size_t(b.right - b.left) * 4);
}

struct FrameCase {
    const char* what;
    int16_t width, height;  // the output frame
    Rect frameRect;         // where the plug-in draws in it
    int32_t fadeIn, fadeOut, renderFrame;
    // Runs after kPlugInitialize and just before kPlugDoFrame, so what it changes or makes fail
    // does not touch the set-up.
    std::function<void(FakeHost&)> arrange;
};

// A clip that leaves part of the output frame out: the effect then goes
// through the scratch image.
void ClipOutputPartly(FakeHost& h) {
    SetGWorld(h.output, nullptr);
    const Rect clip{0, 0, 1, 1};
    ClipRect(&clip);
}

}  // namespace

TEST(FrameGolden, EveryFrameCaseGivesTheRecordedCallbacksAndPixels) {
    const Rect whole{0, 0, 48, 64};
    const Rect inner{5, 7, 41, 58};  // an odd frame inside a larger output
    auto nothing = [](FakeHost&) {};
    const std::vector<FrameCase> cases = {
        {"plain frame", 64, 48, whole, 0, 0, 4, nothing},
        {"fade-in start", 64, 48, whole, 10, 0, 0, nothing},
        {"fade-in middle", 64, 48, whole, 10, 0, 5, nothing},
        {"fade-out end", 64, 48, whole, 0, 10, 19, nothing},
        {"frame inside a larger output", 64, 48, inner, 0, 0, 4, nothing},
        {"frame inside a larger output, fading", 64, 48, inner, 6, 0, 2, nothing},
        {"odd width", 37, 23, Rect{0, 0, 23, 37}, 4, 0, 1, nothing},
        {"output clipped", 64, 48, whole, 5, 0, 1,
         [](FakeHost& h) {
             SetGWorld(h.output, nullptr);
             const Rect clip{3, 9, 30, 50};
             ClipRect(&clip);
         }},
        {"proxy render", 64, 48, whole, 0, 0, 4, [](FakeHost& h) { h.params.proxyOnly = 1; }},
        {"GetFrame fails", 64, 48, whole, 0, 0, 4, [](FakeHost& h) { h.getFrameResult = 42; }},
        {"GetFrame gives no image", 64, 48, whole, 0, 0, 4,
         [](FakeHost& h) { h.deliverNoImage = true; }},
        {"no unprocessed copy", 64, 48, whole, 10, 0, 1,
         [](FakeHost&) { PlatformTestFailNewGWorld(1, 1, memFullErr); }},
        {"no unprocessed copy, release fails", 64, 48, whole, 10, 0, 1,
         [](FakeHost& h) {
             PlatformTestFailNewGWorld(1, 1, memFullErr);
             h.releaseFrameResult = 43;
         }},
        // The clip sends the effect through the scratch image, the only
        // path that makes one.
        {"no scratch image, out of memory", 64, 48, whole, 0, 0, 1,
         [](FakeHost& h) {
             ClipOutputPartly(h);
             PlatformTestFailNewGWorld(1, 1, memFullErr);
         }},
        {"no scratch image, other error", 64, 48, whole, 0, 0, 1,
         [](FakeHost& h) {
             ClipOutputPartly(h);
             PlatformTestFailNewGWorld(1, 1, paramErr);
         }},
        {"no scratch image in a fade", 64, 48, whole, 10, 0, 1,
         [](FakeHost& h) {
             ClipOutputPartly(h);
             PlatformTestFailNewGWorld(2, 1, memFullErr);
         }},
        {"Blit fails", 64, 48, whole, 10, 0, 1, [](FakeHost& h) { h.blitResult = 44; }},
        {"MixAudio fails", 64, 48, whole, 0, 0, 1, [](FakeHost& h) { h.mixResult = 45; }},
        {"ReleaseFrame fails", 64, 48, whole, 0, 0, 1,
         [](FakeHost& h) { h.releaseFrameResult = 46; }},
        {"negative frame number", 64, 48, whole, 0, 0, 1,
         [](FakeHost& h) { h.params.startFrame = -20; }},
    };
    std::string all;
    for (const FrameCase& c : cases) {
        FakeHost host(Entry(), c.width, c.height, 20);
        host.Call(7);  // the plug-in's first call, outside the log
        host.params.frameRect = c.frameRect;
        host.filterInfo.fadeInFrames = c.fadeIn;
        host.filterInfo.fadeOutFrames = c.fadeOut;
        Recorder::log.clear();
        Recorder::Install(host);
        ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK) << c.what;
        Fill(host.output, 0x5A);
        host.params.renderFrame = c.renderFrame;
        c.arrange(host);
        CGrafPtr portBefore = nullptr;
        GDHandle deviceBefore = nullptr;
        GetGWorld(&portBefore, &deviceBefore);
        const int32_t result = host.Call(kPlugDoFrame);
        PlatformTestFailNewGWorld(0, 0, noErr);
        CGrafPtr portAfter = nullptr;
        GDHandle deviceAfter = nullptr;
        GetGWorld(&portAfter, &deviceAfter);
        EXPECT_TRUE(portBefore == portAfter && deviceBefore == deviceAfter) << c.what;
        all += std::string("== ") + c.what + "\n" + Recorder::log + "result " +
               std::to_string(result) + " output " + Hex(HashImage(host.output)) + " state " +
               std::to_string(GetPixelsState(GetGWorldPixMap(host.output))) + "\n";
        SetGWorld(nullptr, nullptr);
        host.Call(kPlugTerminate);
    }
    ExpectGolden("frame_cases.txt", all);
}

namespace {

// A host that hands the plug-in its output frame as the fetched frame (the
// frame's pixels copied there first): whatever the effect writes into the
// output then overwrites the fetched frame too.
struct SharedPixelsHost {
    static HYProcs inner;
    static GWorldPtr output;
    static HYPluginResult getFrame(HYPluginInstance instance, int32_t n, GWorldPtr* image,
                                   int16_t w, int16_t h, HYRefDVQuality q, int16_t* volume,
                                   HYFrameCookie* cookie) {
        const HYPluginResult r = inner.GetFrame(instance, n, image, w, h, q, volume, cookie);
        if (r != kPluginOK || !*image) return r;
        Rect b;
        GetPortBounds(*image, &b);
        CopyBits(GetPortBitMapForCopyBits(*image), GetPortBitMapForCopyBits(output), &b, &b,
                 srcCopy, nullptr);
        *image = output;
        return r;
    }
};
HYProcs SharedPixelsHost::inner;
GWorldPtr SharedPixelsHost::output = nullptr;

}  // namespace

TEST(FrameGolden, AFadeBlendsTheFrameAsFetchedWhenItSharesTheOutputsPixels) {
    // In the fade-in, at its start (the unprocessed frame whole) and middle.
    for (const int32_t renderFrame : {0, 5}) {
        SCOPED_TRACE(renderFrame);
        uint64_t expected = 0;
        for (const bool shared : {false, true}) {
            FakeHost host(Entry(), 64, 48, 20);
            host.Call(7);
            host.filterInfo.fadeInFrames = 10;
            if (shared) {
                SharedPixelsHost::inner = host.params.procs;
                SharedPixelsHost::output = host.output;
                host.params.procs.GetFrame = &SharedPixelsHost::getFrame;
            }
            ASSERT_EQ(host.Call(kPlugInitialize), kPluginOK);
            Fill(host.output, 0x5A);
            host.params.renderFrame = renderFrame;
            ASSERT_EQ(host.Call(kPlugDoFrame), kPluginOK);
            if (shared)
                EXPECT_EQ(HashImage(host.output), expected);
            else
                expected = HashImage(host.output);
            SetGWorld(nullptr, nullptr);
            host.Call(kPlugTerminate);
        }
    }
}
