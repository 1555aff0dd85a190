// The saved configuration: the record's bytes, what Save2Config accepts,
// the start-up steps over every kind of preferences file, and a save that
// is killed part way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ResourceTestSupport.h"
#include "effect/DataHandling.h"
#include "effect/pixeleffect.h"
#include "host/startupconfig.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Testing.h"
#include "prefs/prefsloader.h"
#include "prefs/unchangedframes.h"

namespace {

// Points the Preferences folder at a fresh directory for one test.
struct PrefsFolder : TempFolder {
    // The base class makes the directory first, so path is set by now. The variable is changed in
    // this process because the code under test is called directly here. The preferences file
    // itself is not created.
    PrefsFolder() { setenv("XDG_CONFIG_HOME", path.c_str(), 1); }
    std::string file() const { return *this / "kelzo-Prefs"; }
};

pluginDataRec Defaults() {
    pluginDataRec c{};
    ResetConfig(&c, true);
    return c;
}

// A configuration with every stored field away from its default.
pluginDataRec Edited() {
    pluginDataRec c = Defaults();
    // These fractions are exact in binary. Some lie outside 0 to 1, so a reader that clamped the
    // rectangle would be noticed.
    c.startRel = {0.25, 0.75, 0.125, 0.875};
    c.endRel = {-0.5, 1.5, 0.0625, 2.0};
    for (int n = 1; n <= cNumColors; ++n)
        c.colors[n] = {uint16_t(n), uint16_t(100 * n), uint16_t(65535 - n)};
    // Gives -29, -18 and -7 for the first three sliders. Colours and sliders are counted from 1,
    // and the values differ by index, so an entry stored one place off is found.
    for (int n = 1; n <= cNumSliders; ++n) c.sliders[n] = int16_t(n * 11 - 40);
    c.frameStartColor = {1, 2, 3};
    c.frameEndColor = {4, 5, 6};
    c.mediaType = cMediaHD;
    c.keepProps = true;
    c.outside = false;
    c.sync = true;
    c.clipActive = true;
    return c;
}

// Compares the stored fields and leaves out those that exist only at run time, such as
// theRendered. Exact comparison of the doubles is right because the record carries their bytes
// unrounded; a NaN would make two configurations differ.
bool SameStoredSettings(const pluginDataRec& a, const pluginDataRec& b) {
    auto sameRel = [](const relRect& x, const relRect& y) {
        return x.left == y.left && x.right == y.right && x.top == y.top && x.bottom == y.bottom;
    };
    auto sameColor = [](const RGBColor& x, const RGBColor& y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    };
    for (int n = 1; n <= cNumColors; ++n)
        if (!sameColor(a.colors[n], b.colors[n])) return false;
    for (int n = 1; n <= cNumSliders; ++n)
        if (a.sliders[n] != b.sliders[n]) return false;
    return sameRel(a.startRel, b.startRel) && sameRel(a.endRel, b.endRel) &&
           sameColor(a.frameStartColor, b.frameStartColor) &&
           sameColor(a.frameEndColor, b.frameEndColor) && a.mediaType == b.mediaType &&
           a.keepProps == b.keepProps && a.outside == b.outside && a.sync == b.sync &&
           a.clipActive == b.clipActive;
}

std::vector<uint8_t> RecordBytes(const pluginDataRec& c) {
    // Config2Save takes a pointer it could write through, so it gets a copy and the caller's
    // configuration stays const.
    pluginDataRec copy = c;
    // A cleared block, so that bytes Config2Save does not write are zero and two records of the
    // same settings are equal byte for byte.
    Handle h = NewHandleClear(Size(cConfigSaveSize));
    EXPECT_TRUE(Config2Save(&copy, h));
    std::vector<uint8_t> bytes(*h, *h + cConfigSaveSize);
    DisposeHandle(h);
    return bytes;
}

// Save2Config over the given bytes.
bool Accepts(const std::vector<uint8_t>& bytes, pluginDataRec& into) {
    // The handle is exactly as long as the input, so a short record is also short for Save2Config.
    // On refusal into should keep its values, which the callers check.
    Handle h = NewHandle(Size(bytes.size()));
    // An empty vector may return a null data pointer, which must not be passed to memcpy.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    const bool ok = Save2Config(&into, h);
    DisposeHandle(h);
    return ok;
}

// A preferences file whose 'Pref' 1 holds these bytes.
void WritePrefs(const std::string& file, const std::vector<uint8_t>& record) {
    platform::ResourceFileContents c;
    c.fileType = cPrefsType;
    c.creator = cPrefsCreator;
    // A resource that has nothing to do with the settings, so that a save which rewrites the file
    // can be caught dropping it.
    c.resources.push_back({FourCC("STR "), 5, 0, "someone else's", {1, 2, 3}});
    c.resources.push_back({cPrefsType, cPrefsResID, 0, cPrefsResName, record});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::SerializeResourceFile(c, bytes));
    WriteBytes(file, bytes);
}

// The file's 'Pref' records, as the disk holds them.
std::vector<platform::ResourceEntry> StoredRecords(const std::string& file) {
    // Parses the file from the disk instead of asking ReadConfig, so the check does not lean on
    // the code being tested. A file that is absent or does not parse gives an empty list, and the
    // callers' count of one then fails.
    const auto bytes = ReadBytes(file);
    platform::ResourceFileContents c;
    std::vector<platform::ResourceEntry> records;
    if (!platform::ParseResourceFile(bytes.data(), bytes.size(), c)) return records;
    for (auto& r : c.resources)
        if (r.type == cPrefsType) records.push_back(r);
    return records;
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    // Copied because the offset need not be aligned for a uint32_t. The value is read in the
    // machine's byte order, and the caller makes sure that four bytes are there.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

TEST(ConfigRecord, BytesAreTheStoredLayout) {
    const pluginDataRec c = Edited();
    const auto b = RecordBytes(c);
    ASSERT_EQ(b.size(), 396u);
    EXPECT_EQ(Get32(b, 0), 396u);
    EXPECT_EQ(Get32(b, 4), 3u);
    double d;
    // The rectangles start at 8 and 40 and take 32 bytes each: left, right, top, bottom as 8-byte
    // doubles. Top is therefore 16 bytes in, and bottom 24.
    std::memcpy(&d, b.data() + 8 + 16, 8);
    EXPECT_EQ(d, c.startRel.top);
    std::memcpy(&d, b.data() + 40 + 24, 8);
    EXPECT_EQ(d, c.endRel.bottom);
    uint16_t u;
    // Colour n starts at 72 + 6 * (n - 1), so colour 6 is at 102 and its green at 104, holding
    // 600.
    std::memcpy(&u, b.data() + 72 + 6 * 5 + 2, 2);  // colour 6, green
    EXPECT_EQ(u, c.colors[6].green);
    int16_t s;
    std::memcpy(&s, b.data() + 108 + 2 * 2, 2);  // slider 3
    EXPECT_EQ(s, c.sliders[3]);
    std::memcpy(&u, b.data() + 126 + 4, 2);
    EXPECT_EQ(u, c.frameEndColor.blue);
    std::memcpy(&s, b.data() + 132, 2);
    EXPECT_EQ(s, cMediaHD);
    // Four flags of one byte each; the single 0 is outside, the one flag that Edited() turns off.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 134, b.begin() + 138),
              (std::vector<uint8_t>{1, 0, 1, 1}));
    const std::string marker = "Config save for Tamsor iMovie plug-in";
    // The marker is stored with its length in front. Its 37 characters end at byte 175, and the
    // rest of the record up to 396 is zero.
    EXPECT_EQ(b[138], marker.size());
    EXPECT_EQ(std::string(b.begin() + 139, b.begin() + 139 + long(marker.size())), marker);
    for (size_t i = 139 + marker.size(); i < 396; ++i) ASSERT_EQ(b[i], 0) << "byte " << i;

    pluginDataRec back = Defaults();
    // A made-up pointer that is compared and not followed. It shows that reading a record leaves
    // fields that are not stored in place.
    back.theRendered = reinterpret_cast<CGImageRef>(&back);  // left alone
    ASSERT_TRUE(Accepts(b, back));
    EXPECT_TRUE(SameStoredSettings(back, c));
    EXPECT_EQ(back.theRendered, reinterpret_cast<CGImageRef>(&back));
}

TEST(ConfigRecord, RejectedRecordsLeaveTheConfigurationAsItWas) {
    const auto good = RecordBytes(Edited());
    auto otherBuild = good;  // the big-endian build's 394, as read here
    // 394 is 0x018a. Written with the high byte first and read here with the low byte first, it
    // becomes 0x8a010000, which cannot match 396.
    otherBuild[0] = 0x00, otherBuild[1] = 0x00, otherBuild[2] = 0x01, otherBuild[3] = 0x8a;
    auto version2 = good;
    version2[4] = 2;
    // One byte short, while its size field still claims 396, so the field alone must not be
    // believed.
    const std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    const std::vector<const std::vector<uint8_t>*> rejected{&otherBuild, &version2, &shorter};
    for (const auto* bytes : rejected) {
        pluginDataRec c = Defaults();
        EXPECT_FALSE(Accepts(*bytes, c));
        EXPECT_TRUE(SameStoredSettings(c, Defaults()));
    }
    pluginDataRec c = Defaults();
    EXPECT_FALSE(Save2Config(&c, nullptr));
    // The handle here is not a real one, so the null configuration has to be noticed before the
    // handle is followed.
    EXPECT_FALSE(Save2Config(nullptr, reinterpret_cast<Handle>(&c)));
    Handle small = NewHandleClear(10);
    EXPECT_FALSE(Config2Save(&c, small));  // never written past the block
    DisposeHandle(small);

    // Accepted as stored: another marker text, values the window never makes.
    auto odd = good;
    odd[139] = 'X';
    const int16_t mediaType = 9, slider = -5;
    std::memcpy(odd.data() + 132, &mediaType, 2);
    std::memcpy(odd.data() + 108, &slider, 2);
    ASSERT_TRUE(Accepts(odd, c));
    EXPECT_EQ(c.mediaType, 9);
    EXPECT_EQ(c.sliders[1], -5);
}

// What the start-up steps make of each kind of preferences file: the
// defaults stay unless a good record is there, and the file then holds
// exactly one good record.
TEST(PrefsStartUp, EveryKindOfFileEndsWithOneGoodRecord) {
    const auto good = RecordBytes(Edited());
    auto version2 = good;
    version2[4] = 2;
    auto otherBuild = good;
    otherBuild[0] = 0x00, otherBuild[1] = 0x00, otherBuild[2] = 0x01, otherBuild[3] = 0x8a;
    // keepsEdited says that the settings in the file come through; otherwise the defaults are
    // expected. keptAside says that the file is found again under .damaged. The two are separate:
    // a bad record in a sound file gives defaults with nothing set aside.
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> make;
        bool keepsEdited;
        bool keptAside;
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}, false, false},
        {"empty resource file",
         [](const std::string& f) {
             platform::ResourceFileContents c;
             std::vector<uint8_t> b;
             platform::SerializeResourceFile(c, b);
             WriteBytes(f, b);
         },
         false, false},
        {"good record", [&](const std::string& f) { WritePrefs(f, good); }, true, false},
        {"version 2", [&](const std::string& f) { WritePrefs(f, version2); }, false, false},
        {"the other build's size", [&](const std::string& f) { WritePrefs(f, otherBuild); }, false,
         false},
        {"truncated record",
         [&](const std::string& f) {
             // 200 of the 396 bytes, but in a file that is well formed. The record is replaced and
             // the file is not treated as damaged.
             WritePrefs(f, std::vector<uint8_t>(good.begin(), good.begin() + 200));
         },
         false, false},
        {"garbage bytes",
         [](const std::string& f) { WriteBytes(f, std::vector<uint8_t>(500, 0xA5)); }, false, true},
        {"empty file", [](const std::string& f) { WriteBytes(f, {}); }, false, true},
        {"truncated file",
         [&](const std::string& f) {
             // Here the file itself is cut: a sound one is written first, then loses its last 7
             // bytes and no longer parses.
             WritePrefs(f, good);
             auto b = ReadBytes(f);
             b.resize(b.size() - 7);
             WriteBytes(f, b);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrefsFolder folder;
        c.make(folder.file());
        // Taken before the start-up changes the file, for comparison with the copy set aside. With
        // no file it is simply empty.
        const auto before = ReadBytes(folder.file());
        // Starts from zeros, so the defaults have to come from InitPluginData itself.
        pluginDataRec config{};
        InitPluginData(&config);
        EXPECT_TRUE(SameStoredSettings(config, c.keepsEdited ? Edited() : Defaults()));
        const auto records = StoredRecords(folder.file());
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].id, cPrefsResID);
        EXPECT_EQ(records[0].name, "Config Settings");
        // What is stored equals what the configuration in memory would be saved as, so after the
        // start the two agree.
        EXPECT_EQ(records[0].data, RecordBytes(config));
        EXPECT_EQ(std::filesystem::exists(folder.file() + ".damaged"), c.keptAside);
        if (c.keptAside) {
            EXPECT_EQ(ReadBytes(folder.file() + ".damaged"), before);
        }
    }
}

TEST(PrefsStartUp, OthersResourcesSurviveAndSavingNeedsTheFile) {
    PrefsFolder folder;
    pluginDataRec c = Edited();
    // Saving does not create the file; that is left to the start-up steps, as EnsurePrefsFile does
    // for the crash test below.
    EXPECT_FALSE(SaveConfig(&c));  // no file: nothing is created
    EXPECT_FALSE(ReadConfig(&c));
    EXPECT_FALSE(std::filesystem::exists(folder.file()));
    EXPECT_FALSE(SaveConfig(nullptr));
    EXPECT_FALSE(ReadConfig(nullptr));

    WritePrefs(folder.file(), RecordBytes(Defaults()));
    ASSERT_TRUE(SaveConfig(&c));
    // Saved twice, so that adding a record instead of replacing the old one would make the count
    // below 3.
    ASSERT_TRUE(SaveConfig(&c));
    const auto bytes = ReadBytes(folder.file());
    platform::ResourceFileContents contents;
    ASSERT_TRUE(platform::ParseResourceFile(bytes.data(), bytes.size(), contents));
    ASSERT_EQ(contents.resources.size(), 2u);  // the other resource, one record
    pluginDataRec back = Defaults();
    ASSERT_TRUE(ReadConfig(&back));
    EXPECT_TRUE(SameStoredSettings(back, c));

    // A read-only file is left as it is, and the save says it failed.
    ::chmod(folder.file().c_str(), 0444);
    if (::access(folder.file().c_str(), W_OK) != 0) {  // root writes anyway
        pluginDataRec d = Defaults();
        EXPECT_FALSE(SaveConfig(&d));
        EXPECT_EQ(ReadBytes(folder.file()), bytes);
    }
}

// Every start of the plug-in saves what it read: the same settings leave
// the file as it is (no new file put in its place, no flush to the disk),
// other settings replace it.
TEST(PrefsStartUp, SavingTheSameSettingsLeavesTheFileAlone) {
    PrefsFolder folder;
    WritePrefs(folder.file(), RecordBytes(Defaults()));
    // The inode tells a file that was left alone from one that was replaced by rename, even if
    // their bytes are the same. 0 stands for a failed stat.
    auto inode = [&] {
        struct stat st {};
        return ::stat(folder.file().c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t first = inode();
    pluginDataRec c = Defaults();
    ASSERT_TRUE(SaveConfig(&c));
    EXPECT_EQ(inode(), first) << "the same settings were written again";
    pluginDataRec started{};
    InitPluginData(&started);
    EXPECT_EQ(inode(), first) << "a start wrote back what it read";
    c = Edited();
    ASSERT_TRUE(SaveConfig(&c));
    // The new file is created while the old one still exists, so the two cannot share an inode
    // number.
    EXPECT_NE(inode(), first);
    pluginDataRec back = Defaults();
    ASSERT_TRUE(ReadConfig(&back));
    EXPECT_TRUE(SameStoredSettings(back, c));
}

TEST(PrefsStartUp, NoPreferencesFolderMeansNothingIsWritten) {
    TempFolder home;
    setenv("XDG_CONFIG_HOME", (home / "missing").c_str(), 1);
    pluginDataRec c{};
    // The start has to get by without the folder: the configuration gets its defaults, and the
    // folder is not created on the way.
    InitPluginData(&c);
    EXPECT_TRUE(SameStoredSettings(c, Defaults()));
    EXPECT_FALSE(std::filesystem::exists(home / "missing"));
}

// A child saves new settings over old ones and is stopped at one step of
// the write after another (and, further, by SIGKILL at growing delays);
// whatever the moment, the file reads back as the old or the new settings.
TEST(PrefsCrash, KilledSaveLeavesTheOldOrTheNewSettings) {
    PrefsFolder folder;
    const pluginDataRec oldSettings = Defaults(), newSettings = Edited();
    auto readBack = [&](const std::string& what) {
        pluginDataRec back = Defaults();
        // A value in neither set of settings. If ReadConfig reported success without filling the
        // configuration, it would match neither the old nor the new one.
        back.sliders[1] = 12345;
        ASSERT_TRUE(ReadConfig(&back)) << what;
        const bool isOld = SameStoredSettings(back, oldSettings);
        const bool isNew = SameStoredSettings(back, newSettings);
        EXPECT_TRUE(isOld || isNew) << what;
    };
    // The killed save may already have put the new settings in place, and saving equal settings
    // writes nothing. So each round starts from a new file, which has to exist before SaveConfig
    // can fill it.
    auto startOver = [&] {
        std::filesystem::remove(folder.file());
        EnsurePrefsFile();
        pluginDataRec c = oldSettings;
        ASSERT_TRUE(SaveConfig(&c));
    };

    int stopsHit = 0;
    // stopAt is the number of the file call at which the child dies. It grows by one each round
    // until a child outlives all its calls, and that ends the loop.
    for (int stopAt = 1;; ++stopAt) {
        startOver();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Killed at a call of the writer: before it, or after a
            // write of at most 64 bytes.
            int calls = 0;
            auto stop = [&] {
                // SIGKILL cannot be caught, so no destructor or handler gets to tidy up, much as
                // in a real crash.
                if (++calls == stopAt) ::kill(::getpid(), SIGKILL);
            };
            // Set in the child after the fork, so the parent's own saves use the plain calls. The
            // order is open, write, flush, rename.
            platform::testing::SetFileCalls({[&](const char* path, int flags, mode_t mode) {
                                                 stop();
                                                 return ::open(path, flags, mode);
                                             },
                                             [&](int fd, const void* bytes, size_t size) {
                                                 // Writes 64 bytes at most and returns the true
                                                 // count. The writer has to carry on after a short
                                                 // write, which gives many places to stop inside the
                                                 // data.
                                                 const ssize_t n =
                                                     ::write(fd, bytes, std::min<size_t>(size, 64));
                                                 stop();
                                                 return n;
                                             },
                                             [&](int fd) {
                                                 stop();
                                                 return ::fsync(fd);
                                             },
                                             [&](const char* from, const char* to) {
                                                 // Stops after the rename, so this death has to leave
                                                 // the new settings; the earlier ones have to leave
                                                 // the old.
                                                 const int r = ::rename(from, to);
                                                 stop();
                                                 return r;
                                             }});
            // The child leaves through _exit, so the test program's exit handlers and buffered
            // output, copied by the fork, are not run or printed a second time.
            pluginDataRec c = newSettings;
            SaveConfig(&c);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        readBack("stopped at step " + std::to_string(stopAt));
        if (!WIFSIGNALED(status)) break;  // the save ran to its end
        ++stopsHit;
    }
    // The record's 396 bytes alone take 7 pieces of 64; with the open, the flush and the rename
    // that makes 10.
    EXPECT_GE(stopsHit, 10);  // open, every 64-byte piece, the flush, rename

    // Twenty rounds, from no delay to 1900 microseconds, with the plain file calls. They reach
    // moments between calls that the counted stops do not.
    for (int delay = 0; delay < 2000; delay += 100) {
        startOver();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two settings in turn, because repeating the same ones would write nothing.
            // The loop has no end of its own; the parent's kill stops it.
            for (;;) {
                pluginDataRec c = newSettings;
                SaveConfig(&c);
                c = oldSettings;
                SaveConfig(&c);
            }
        }
        ::usleep(useconds_t(delay));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        readBack("killed after " + std::to_string(delay) + " us");
    }
}

// The word "leaves every frame as it is" is given only where it holds:
// factors of 100 % give every colour back, and an empty rectangle.
TEST(UnchangedFrames, IsSaidOnlyOfSettingsThatChangeNoPixel) {
    const double unit[3] = {1.0, 1.0, 1.0};
    // Red in steps of 3 and green in steps of 5 still include 0 and 255. With every blue that is
    // 86 * 52 * 256, about 1.1 million colours, instead of 16.7 million.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; ++b) {
                const uint8_t in[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
                uint8_t out[3];
                RecolourChannelBytes(in, unit, out);
                ASSERT_TRUE(out[0] == r && out[1] == g && out[2] == b) << r << "," << g << "," << b;
            }
    // 50 is the slider position for a factor of 1. The rectangles are left, right, top, bottom: no
    // width, top below bottom, and a NaN edge all count as empty, while a strip of 0.01 still
    // changes pixels.
    struct Case {
        int16_t cyan, magenta, yellow;
        relRect rect;
        bool unchanged;
    } cases[] = {{50, 50, 50, {0, 1, 0, 1}, true},     {50, 50, 51, {0, 1, 0, 1}, false},
                 {80, 50, 50, {0, 1, 0, 1}, false},    {80, 30, 70, {0.5, 0.5, 0, 1}, true},
                 {80, 30, 70, {0, 1, 0.9, 0.1}, true}, {80, 30, 70, {0, 1, 0, NAN}, true},
                 {80, 30, 70, {0, 0.01, 0, 1}, false}};
    for (const Case& c : cases) {
        pluginDataRec config{};
        ResetConfig(&config, true);
        config.sliders[1] = c.cyan;
        config.sliders[2] = c.magenta;
        config.sliders[3] = c.yellow;
        config.startRel = c.rect;
        // The reason is empty exactly when the settings do change pixels, and the notice has to
        // agree with it in each case.
        EXPECT_EQ(UnchangedFramesReason(config).empty(), !c.unchanged)
            << c.cyan << " " << c.magenta << " " << c.yellow << " " << c.rect.left;
        EXPECT_EQ(UnchangedFramesNotice(config).empty(), !c.unchanged);
    }
}
