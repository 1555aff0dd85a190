// The resource container on memory buffers, the chain of open files and
// their handles, file references and the Preferences folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ResourceTestSupport.h"
#include "platform/Files.h"
#include "platform/Memory.h"
#include "platform/Resources.h"
#include "platform/Testing.h"

using platform::ResourceEntry;
using platform::ResourceFileContents;

namespace {

// Three entries picked for their edges: a string list holding count 2 (high byte first), then "A"
// and "BC", each behind a length byte; an entry with a negative ID, attributes set and neither
// name nor data; and one with a 255-byte name, the longest a length byte can describe. The damage
// cases below depend on this count and order, so adding or reordering entries here means
// recomputing their offsets.
ResourceFileContents Sample() {
    ResourceFileContents c;
    c.fileType = FourCC("Pref");
    c.creator = FourCC("tmsr");
    c.resources.push_back({FourCC("STR#"), 128, 0, "Captions", {0, 2, 1, 'A', 2, 'B', 'C'}});
    c.resources.push_back({FourCC("Pref"), -1, 7, "", {}});
    c.resources.push_back(
        {FourCC("Pref"), 1, 0, std::string(255, 'n'), std::vector<uint8_t>(1000, 9)});
    return c;
}

std::vector<uint8_t> Bytes(const ResourceFileContents& c) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(platform::SerializeResourceFile(c, out));
    return out;
}

// Overwrites four bytes low byte first, matching the container's byte order: 1 | (32 << 16) is
// stored as 01 00 20 00. The caller must leave four bytes after `at`, since nothing is checked
// here.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A missing file is accepted because the spec is still filled in for it, which tests need in order
// to create a file or to see an open fail later. Any other error is reported together with the
// path.
FSSpec Spec(const std::string& path) {
    FSSpec spec{};
    const OSErr e = FSPathMakeFSSpec(path, &spec);
    EXPECT_TRUE(e == noErr || e == fnfErr) << path << ": " << e;
    return spec;
}

// A resource file on disk with the given resources.
FSSpec MakeFile(const std::string& path, std::vector<ResourceEntry> resources) {
    ResourceFileContents c;
    c.resources = std::move(resources);
    WriteBytes(path, Bytes(c));
    return Spec(path);
}

// Encodes entries as string list data: a two-byte count, then each entry behind its own length
// byte.
std::vector<uint8_t> List(std::vector<std::string> entries) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(platform::BuildStringList(entries, out));
    return out;
}

// `index` counts from 1. The length is taken from s[0] rather than from a terminator, so a lookup
// that finds nothing shows up as a zero length and becomes an empty string.
std::string IndString(int16_t list, int16_t index) {
    Str255 s;
    GetIndString(s, list, index);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

}  // namespace

// Compares field by field and by position, so the order of the resources has to survive as well as
// their contents. The size check is an ASSERT because the loop indexes both vectors with the same
// i.
TEST(ResourceFormat, RoundTripKeepsEveryField) {
    const ResourceFileContents c = Sample();
    const auto bytes = Bytes(c);
    ResourceFileContents back;
    std::string why;
    ASSERT_TRUE(platform::ParseResourceFile(bytes.data(), bytes.size(), back, &why)) << why;
    EXPECT_EQ(back.fileType, c.fileType);
    EXPECT_EQ(back.creator, c.creator);
    ASSERT_EQ(back.resources.size(), c.resources.size());
    for (size_t i = 0; i < c.resources.size(); ++i) {
        EXPECT_EQ(back.resources[i].type, c.resources[i].type);
        EXPECT_EQ(back.resources[i].id, c.resources[i].id);
        EXPECT_EQ(back.resources[i].attributes, c.resources[i].attributes);
        EXPECT_EQ(back.resources[i].name, c.resources[i].name);
        EXPECT_EQ(back.resources[i].data, c.resources[i].data);
    }
}

// One byte over the 255-byte name that Sample() writes successfully is refused. The sample is then
// rebuilt, so the duplicate type and ID is the sole reason for the second refusal.
TEST(ResourceFormat, WriterRefusesWhatTheReaderWouldRefuse) {
    ResourceFileContents c = Sample();
    c.resources[0].name = std::string(256, 'x');
    std::vector<uint8_t> out;
    EXPECT_FALSE(platform::SerializeResourceFile(c, out));
    c = Sample();
    c.resources.push_back(c.resources[0]);
    EXPECT_FALSE(platform::SerializeResourceFile(c, out));
}

// Every prefix of a valid file, and every damaged header or index field, is
// an error and never a read outside the buffer (the sanitizer build checks
// the latter).
TEST(ResourceFormat, DamagedFilesAreRefused) {
    const auto good = Bytes(Sample());
    ResourceFileContents out;
    // Starts at the empty buffer and stops one byte short of the full file, so the valid file
    // itself is not among the prefixes.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(platform::ParseResourceFile(cut.data(), cut.size(), out)) << "prefix " << n;
    }
    // The index is the last part of the file, one 20-byte record per resource. Within a record the
    // type is at 0, the ID at 4, the name offset at 8, the data offset at 12 and the data length
    // at 16.
    const uint32_t index = uint32_t(good.size() - 3 * 20);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Each value replaces a whole 32-bit word. Offset 4 holds two 16-bit fields, version low and
    // header size high, so the header size case keeps version 1. A count of 4 needs 80 index bytes
    // where 60 exist. The huge values catch 32-bit arithmetic: a data offset plus 0xFFFFFFF0 wraps
    // to 16 below that offset, which would look as if it fitted.
    const Case cases[] = {
        {"magic", 0, 0x53455258},
        {"format version", 4, 2},
        {"header size", 4, 1 | (32u << 16)},
        {"count too large", 16, 4},
        {"count huge", 16, 0xFFFFFFFF},
        {"index offset past the end", 20, uint32_t(good.size()) + 1},
        {"index offset inside the header", 20, 4},
        {"data offset past the index", index + 12, index},
        {"data length past the index", index + 16, 0xFFFFFFF0},
        {"name offset in the header", index + 8, 2},
        {"same type and id twice", index + 20, FourCC("STR#")},
    };
    for (const Case& c : cases) {
        auto bad = good;
        Put32(bad, c.at, c.value);
        // The table has already turned the second record's type into that of the first. Its ID
        // must match too, so both bytes of -1 are replaced by 128, low byte first.
        if (std::string(c.what) == "same type and id twice")
            bad[index + 24] = 128, bad[index + 25] = 0;
        std::string why;
        EXPECT_FALSE(platform::ParseResourceFile(bad.data(), bad.size(), out, &why)) << c.what;
        // A refusal must also give a reason, not just return false.
        EXPECT_FALSE(why.empty()) << c.what;
    }
    // Bytes after the index are refused too, so the size of a file has to match its contents
    // exactly.
    auto longer = good;
    longer.push_back(0);
    EXPECT_FALSE(platform::ParseResourceFile(longer.data(), longer.size(), out));
}

TEST(ResourceFormat, StringListsStopAtTheFirstEntryThatDoesNotFit) {
    // The 9 is the exact encoded size: 2 for the count, then 2, 1 and 4 for the entries. An empty
    // entry in the middle keeps its place and does not end the list.
    EXPECT_EQ(platform::ParseStringList(List({"a", "", "ccc"}).data(), 9),
              (std::vector<std::string>{"a", "", "ccc"}));
    // The count promises three entries, but the second claims 9 bytes with one left. Parsing keeps
    // "a" and drops the rest instead of failing as a whole.
    const std::vector<uint8_t> overrun{0, 3, 1, 'a', 9, 'b'};
    EXPECT_EQ(platform::ParseStringList(overrun.data(), overrun.size()),
              std::vector<std::string>{"a"});
    std::vector<uint8_t> out;
    EXPECT_FALSE(platform::BuildStringList({std::string(256, 'x')}, out));
    EXPECT_TRUE(platform::ParseStringList(nullptr, 0).empty());
}

TEST(ResourceChain, CurrentFileNewestFirstAndCloseGoesBack) {
    TempFolder dir;
    const FSSpec older =
        MakeFile(dir / "older", {{kStringListType, 128, 0, "", List({"old 1", "old 2"})},
                                 {FourCC("DATA"), 5, 0, "", {1, 2, 3}}});
    const FSSpec newer = MakeFile(dir / "newer", {{kStringListType, 128, 0, "", List({"new 1"})}});
    // Opening order matters: the file opened last becomes the current one and is searched first.
    const int16_t a = FSpOpenResFile(&older, fsRdPerm);
    const int16_t b = FSpOpenResFile(&newer, fsRdPerm);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(CurResFile(), b);
    EXPECT_EQ(IndString(128, 1), "new 1");
    // The newer file's list 128 hides the older one entirely. Entry 2 is not fetched from the
    // older list, although "old 2" exists there.
    EXPECT_EQ(IndString(128, 2), "");  // missing entry: empty
    // Get1Resource looks in the current file alone, while GetResource below goes on to the older
    // file for the same type and ID.
    EXPECT_EQ(Get1Resource(FourCC("DATA"), 5), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    Handle data = GetResource(FourCC("DATA"), 5);  // found along the chain
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GetHandleSize(data), 3);
    EXPECT_EQ(GetResource(FourCC("DATA"), 5), data);  // the same handle again

    // With the older file current, the search starts there and the newer list 128 no longer hides
    // this one.
    UseResFile(a);
    EXPECT_EQ(IndString(128, 2), "old 2");
    // The newer file is made current again so that closing it has to pick a successor, which is
    // the file opened before it.
    UseResFile(b);
    CloseResFile(b);
    EXPECT_EQ(CurResFile(), a);
    EXPECT_EQ(IndString(128, 1), "old 1");
    CloseResFile(a);
    EXPECT_EQ(IndString(128, 1), "");
    // A reference number is no longer valid once its file is closed, and using it sets
    // resFNotFound.
    UseResFile(a);
    EXPECT_EQ(ResError(), resFNotFound);
}

TEST(ResourceChain, AddRemoveAndUpdateReachTheDisk) {
    TempFolder dir;
    FSSpec spec = Spec(dir / "file");
    FSpCreateResFile(&spec, FourCC("tmsr"), FourCC("Pref"), smSystemScript);
    ASSERT_EQ(ResError(), noErr);
    // Creating over an existing file is an error, reported through ResError().
    FSpCreateResFile(&spec, FourCC("tmsr"), FourCC("Pref"), smSystemScript);
    EXPECT_EQ(ResError(), dupFNErr);

    for (int round = 0; round < 2; ++round) {  // saving twice leaves one resource
        const int16_t ref = FSpOpenResFile(&spec, fsCurPerm);
        ASSERT_GT(ref, 0);
        // Finds nothing in the first round and the first round's resource in the second. Removing
        // it hands the handle back to the caller, hence the DisposeHandle. Without the removal,
        // the AddResource below would meet a taken type and ID.
        if (Handle old = Get1Resource(FourCC("Pref"), 1)) {
            RemoveResource(old);
            EXPECT_EQ(ResError(), noErr);
            DisposeHandle(old);
        }
        Handle h = NewHandleClear(4);
        (*h)[0] = char(round + 1);
        // The name is a Pascal string whose first byte is its length, 4. After a successful call
        // the handle belongs to the file, so it is released further down and not disposed.
        AddResource(h, FourCC("Pref"), 1, reinterpret_cast<const unsigned char*>("\x04Name"));
        ASSERT_EQ(ResError(), noErr);
        // A second resource with the same type and ID is refused. The failed call does not take
        // the handle, so the test still has to dispose it.
        Handle twin = NewHandleClear(1);
        AddResource(twin, FourCC("Pref"), 1, nullptr);
        EXPECT_EQ(ResError(), addResFailed);
        DisposeHandle(twin);
        // The update comes before ReleaseResource so that the contents are written while the
        // handle is still valid.
        UpdateResFile(ref);
        EXPECT_EQ(ResError(), noErr);
        ReleaseResource(h);
        CloseResFile(ref);
    }
    ResourceFileContents onDisk;
    const auto bytes = ReadBytes(dir / "file");
    ASSERT_TRUE(platform::ParseResourceFile(bytes.data(), bytes.size(), onDisk));
    EXPECT_EQ(onDisk.fileType, FourCC("Pref"));
    EXPECT_EQ(onDisk.creator, FourCC("tmsr"));
    ASSERT_EQ(onDisk.resources.size(), 1u);
    EXPECT_EQ(onDisk.resources[0].name, "Name");
    // The first byte is round + 1, so 2 shows that the second save replaced the first one.
    EXPECT_EQ(onDisk.resources[0].data, (std::vector<uint8_t>{2, 0, 0, 0}));

    // A detached handle is the caller's; the resource stays in the file.
    const int16_t ref = FSpOpenResFile(&spec, fsRdPerm);
    Handle h = Get1Resource(FourCC("Pref"), 1);
    // Must come before the close, which would otherwise take the handle along with the file's
    // other resources.
    DetachResource(h);
    CloseResFile(ref);
    EXPECT_EQ(GetHandleSize(h), 4);  // still alive after the close
    DisposeHandle(h);
}

// A change whose write failed (here the file's folder is gone for a moment)
// is still pending: closing the file writes it once the folder is back.
TEST(ResourceChain, FailedUpdateIsWrittenAtTheClose) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "sub");
    FSSpec spec = MakeFile(dir / "sub/file", {{FourCC("DATA"), 1, 0, "", {1, 2, 3}}});
    const int16_t ref = FSpOpenResFile(&spec, fsRdWrPerm);
    ASSERT_GT(ref, 0);
    Handle h = Get1Resource(FourCC("DATA"), 1);
    ASSERT_TRUE(h);
    (*h)[0] = 9;
    // Marks the edited bytes as needing a write. The edit above went straight through the handle,
    // with no call that could have recorded it.
    ChangedResource(h);
    // Moving the folder makes the file's path invalid, so the update has nowhere to write. It is
    // moved back before the close, which tries the same path again.
    std::filesystem::rename(dir / "sub", dir / "away");
    UpdateResFile(ref);
    EXPECT_NE(ResError(), noErr);
    std::filesystem::rename(dir / "away", dir / "sub");
    CloseResFile(ref);
    EXPECT_EQ(ResError(), noErr);
    ResourceFileContents onDisk;
    const auto bytes = ReadBytes(dir / "sub/file");
    ASSERT_TRUE(platform::ParseResourceFile(bytes.data(), bytes.size(), onDisk));
    ASSERT_EQ(onDisk.resources.size(), 1u);
    EXPECT_EQ(onDisk.resources[0].data, (std::vector<uint8_t>{9, 2, 3}));
}

TEST(ResourceChain, ReadOnlyFilesAndNonResourceFilesAreRefused) {
    TempFolder dir;
    const FSSpec spec = MakeFile(dir / "ro", {{FourCC("DATA"), 1, 0, "", {1}}});
    const auto before = ReadBytes(dir / "ro");
    const int16_t ref = FSpOpenResFile(&spec, fsRdPerm);
    ASSERT_GT(ref, 0);
    // After the refused add this handle still belongs to the test and is disposed below. The
    // refused RemoveResource leaves its resource with the file, so that one is not disposed.
    Handle h = NewHandleClear(2);
    AddResource(h, FourCC("DATA"), 2, nullptr);
    EXPECT_EQ(ResError(), wrPermErr);
    RemoveResource(Get1Resource(FourCC("DATA"), 1));
    EXPECT_EQ(ResError(), wrPermErr);
    CloseResFile(ref);
    DisposeHandle(h);
    // Compares raw bytes, so even a rewrite with equal resources but a different layout would
    // show.
    EXPECT_EQ(ReadBytes(dir / "ro"), before);

    WriteBytes(dir / "garbage", {'n', 'o', 't', ' ', 'o', 'n', 'e'});
    const FSSpec garbage = Spec(dir / "garbage");
    // Two failures share the result -1 and differ in ResError(): a file that exists but does not
    // parse gives mapReadErr, a file that is absent gives fnfErr.
    EXPECT_EQ(FSpOpenResFile(&garbage, fsCurPerm), -1);
    EXPECT_EQ(ResError(), mapReadErr);
    const FSSpec missing = Spec(dir / "missing");
    EXPECT_EQ(FSpOpenResFile(&missing, fsCurPerm), -1);
    EXPECT_EQ(ResError(), fnfErr);
}

TEST(AtomicWrite, ReplacesThroughALinkAndLeavesNoTemporaryFile) {
    TempFolder dir;
    WriteBytes(dir / "target", {1});
    ::chmod((dir / "target").c_str(), 0640);
    std::filesystem::create_symlink(dir / "target", dir / "link");
    std::vector<std::string> calls;
    // The four hooks, in the order open, write, fsync, rename, note their name and pass the call
    // on to the system, so the file is really written. They capture `calls` by reference and are
    // reset with an empty set before the second write below, which therefore is not recorded.
    platform::testing::SetFileCalls({[&](const char* path, int flags, mode_t mode) {
                                         calls.push_back("open");
                                         return ::open(path, flags, mode);
                                     },
                                     [&](int fd, const void* bytes, size_t size) {
                                         calls.push_back("write");
                                         return ::write(fd, bytes, size);
                                     },
                                     [&](int fd) {
                                         calls.push_back("fsync");
                                         return ::fsync(fd);
                                     },
                                     [&](const char* from, const char* to) {
                                         calls.push_back("rename");
                                         return ::rename(from, to);
                                     }});
    ASSERT_TRUE(platform::WriteFileAtomically(dir / "link", std::vector<uint8_t>(100, 7)));
    platform::testing::SetFileCalls({});
    // The rename has to land on the link's target. Renaming onto the link's own path would replace
    // the link with a plain file and leave the target old.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
    EXPECT_EQ(ReadBytes(dir / "target"), std::vector<uint8_t>(100, 7));
    struct stat st {};
    ::stat((dir / "target").c_str(), &st);
    // A rename brings in a new file with its own mode, so the old 0640 has to be carried over to
    // it.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The two entries are the target and the link; a leftover temporary file would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2);
    // The bytes go in one write, not in pieces.
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "write", "fsync", "rename"}));
    std::string why;
    EXPECT_FALSE(platform::WriteFileAtomically(dir / "no/such/dir/file", {1}, &why));
    EXPECT_NE(why.find("no/such/dir"), std::string::npos) << why;
}

TEST(Folders, PreferencesFolderIsLookedUpNeverCreated) {
    TempFolder dir;
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because later setenv calls may invalidate what getenv returned. The
    // pointers are afterwards used just for their null test, which tells an unset variable from an
    // empty one.
    const std::string keepXdg = savedXdg ? savedXdg : "", keepHome = savedHome ? savedHome : "";
    int16_t vRef = 0;
    int32_t dirID = 0;

    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
    ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRef, &dirID),
              noErr);
    EXPECT_EQ(FSDirectoryPath(dirID), dir.path);
    // The preferences folder can be found at this point, so the failure is due to the folder type
    // alone.
    EXPECT_EQ(FindFolder(kOnSystemDisk, FourCC("desk"), kDontCreateFolder, &vRef, &dirID), fnfErr);

    // A relative XDG_CONFIG_HOME is ignored; HOME/.config is missing here.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    setenv("HOME", dir.path.c_str(), 1);
    EXPECT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRef, &dirID),
              fnfErr);
    EXPECT_FALSE(std::filesystem::exists(dir / ".config"));
    std::filesystem::create_directory(dir / ".config");
    ASSERT_EQ(FindFolder(kOnSystemDisk, kPreferencesFolderType, kDontCreateFolder, &vRef, &dirID),
              noErr);
    EXPECT_EQ(FSDirectoryPath(dirID), dir / ".config");

    FSSpec spec{};
    // Builds a Pascal string in one static buffer, so a result is valid until the next call. The
    // length must fit in a byte.
    const auto name = [](const char* s) {
        static Str255 p;
        p[0] = uint8_t(std::strlen(s));
        std::memcpy(p + 1, s, p[0]);
        return p;
    };
    // fnfErr still fills in the spec: the parent folder exists and the path can be used to create
    // the file, as the next lines do.
    EXPECT_EQ(FSMakeFSSpec(vRef, dirID, name("kelzo-Prefs"), &spec), fnfErr);
    EXPECT_EQ(FSSpecPath(spec), dir / ".config/kelzo-Prefs");
    WriteBytes(dir / ".config/kelzo-Prefs", {});
    EXPECT_EQ(FSMakeFSSpec(vRef, dirID, name("kelzo-Prefs"), &spec), noErr);
    // A name must be a single path component. The empty name, the two dot names and anything with
    // a slash would lead to a folder or elsewhere in the tree.
    for (const char* bad : {"", ".", "..", "a/b"})
        EXPECT_EQ(FSMakeFSSpec(vRef, dirID, name(bad), &spec), bdNamErr) << bad;
    // A directory ID that was never handed out gives dirNFErr, as opposed to fnfErr for a missing
    // file in a known folder.
    EXPECT_EQ(FSMakeFSSpec(vRef, 99999, name("x"), &spec), dirNFErr);

    // Puts the process environment back for the tests that follow. A variable that was unset is
    // removed again, not set to an empty string.
    if (savedXdg)
        setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (savedHome)
        setenv("HOME", keepHome.c_str(), 1);
    else
        unsetenv("HOME");
}

namespace {

// One escaper for every message: control characters and broken bytes never
// reach a terminal; UTF-8 passes only where it is asked to (a resource's
// Mac Roman bytes are no UTF-8, a file name is).
TEST(PrintableText, EscapesControlsAlwaysAndKeepsUTF8OnlyWhenAsked) {
    // Each row holds the input, the result by default and the result with UTF-8 allowed. C2 9B is
    // valid UTF-8 but encodes the control U+009B, so it is escaped in both; its literal is split
    // because "\x9B2" would read the 2 as another hex digit. C0 AF is an overlong form of "/" and
    // ED A0 80 a surrogate, neither valid UTF-8, so both are escaped byte by byte.
    const struct {
        std::string in, ascii, utf8;
    } cases[] = {
        {"plain text", "plain text", "plain text"},
        {"K\xC3\xB6ln.jpg", "K\\xC3\\xB6ln.jpg", "K\xC3\xB6ln.jpg"},
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07", "\\x1B]0;owned\\x07"},
        {"del\x7F", "del\\x7F", "del\\x7F"},
        {"c1 \xC2\x9B"
         "2J",
         "c1 \\xC2\\x9B2J", "c1 \\xC2\\x9B2J"},                // a C1 control in UTF-8
        {"bad \xFF\xC3", "bad \\xFF\\xC3", "bad \\xFF\\xC3"},  // not UTF-8, cut short
        {"over \xC0\xAF \xED\xA0\x80", "over \\xC0\\xAF \\xED\\xA0\\x80",
         "over \\xC0\\xAF \\xED\\xA0\\x80"},
        {"emoji \xF0\x9F\x8E\xAC", "emoji \\xF0\\x9F\\x8E\\xAC", "emoji \xF0\x9F\x8E\xAC"},
    };
    // Calling without the second argument must give the stricter form, so a caller that forgets it
    // escapes too much rather than too little.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PrintableText(c.in), c.ascii) << c.in;
        EXPECT_EQ(platform::PrintableText(c.in, true), c.utf8) << c.in;
    }
}

}  // namespace
