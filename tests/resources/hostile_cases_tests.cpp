// Hostile and careless cases: what an attacker plants and what a hurried
// user types must leave every file as it was and end in a clear message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "FakeHost.h"
#include "HYPlugin.h"
#include "ResourceTestSupport.h"
#include "platform/PNGFile.h"
#include "platform/Resources.h"
#include "platform/Sanitizers.h"
#include "platform/TemporaryFile.h"
#include "platform/Testing.h"

namespace fs = std::filesystem;

namespace {

// The content behind each planted link. A writer that opened such a link and wrote through it
// would change these seven bytes, so comparing them afterwards shows whether that happened.
const std::vector<uint8_t> kVictimBytes = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

// Plants a link to the victim at every temporary name the writer picks, just
// before it creates the file, and at the names older writers used.
struct PlantedLinks {
    // The victim has to exist before the links are made and before the hook goes in. Only open is
    // replaced; it captures this, so the hook must not outlive the object, and the destructor
    // takes it out.
    explicit PlantedLinks(const TempFolder& dir, const std::string& target)
        : victim(dir / "victim") {
        WriteBytes(victim, kVictimBytes);
        const std::string pid = std::to_string(::getpid());
        // Two fixed names that can be known in advance, target.tmp-<pid> and target.tmp. The
        // writer has to leave both links alone or at least not write through them.
        for (const std::string& old : {target + ".tmp-" + pid, target + ".tmp"})
            fs::create_symlink(victim, old);
        platform::testing::FileCalls calls;
        calls.open = [this](const char* temp, int flags, mode_t mode) {
            // planted counts calls of open, not links. The first call finds a link that appeared
            // after the writer chose its name; from the second call on nothing is planted, so a
            // writer that tries another name can succeed.
            if (planted++ == 0) fs::create_symlink(victim, temp);
            // The writer's own flags are passed on unchanged, since they decide the outcome: an
            // exclusive create fails on an existing link, a plain create would follow it to the
            // victim.
            return ::open(temp, flags, mode);
        };
        platform::testing::SetFileCalls(std::move(calls));
    }
    ~PlantedLinks() { platform::testing::SetFileCalls({}); }
    std::string victim;
    int planted = 0;
};

// One entry of the table in Cases(): what is the label shown with a failure, and run gets a
// directory of its own that is empty at the start.
struct HostileCase {
    const char* what;
    std::function<void(const TempFolder& dir)> run;
};

// Runs write on a target while the links are in place and expects it to succeed all the same.
// links has to live across the call, because its destructor removes the open hook.
void PlantedLinkAtTemporaryName(const TempFolder& dir,
                                const std::function<bool(const std::string&)>& write) {
    const std::string target = dir / "target";
    PlantedLinks links(dir, target);
    EXPECT_TRUE(write(target));
    // Call 1 hits the planted name and call 2 is the earliest that can create a file. A count of 1
    // would mean that the writer was content with the link, and 0 that it did not go through the
    // hook.
    EXPECT_GE(links.planted, 2) << "the writer took a name that was planted";
    EXPECT_EQ(ReadBytes(links.victim), kVictimBytes);
    EXPECT_TRUE(fs::exists(target));
}

// XDG_CONFIG_HOME pointed at a folder for one case.
struct PrefsFolderAt {
    // The variable is set in this process, and the tools started through RunCommand inherit it.
    // The destructor puts the earlier value back, so that the next case does not work in this
    // case's folder.
    explicit PrefsFolderAt(const std::string& folder) {
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // be valid once the variable changes.
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved = old;
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~PrefsFolderAt() { ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1); }
    std::string saved;
};

// args is pasted into a shell command line, so spaces split it into words and shell characters
// have their effect. The result holds both output streams; status receives the exit code, or -1 if
// the shell did not exit normally.
std::string Zorprefs(const std::string& args, int* status = nullptr) {
    return RunCommand(BinPath("zorprefs") + " " + args, status);
}

// Rounds of settings tools that each change another field, all at once, with
// renders starting among them: the plug-in's start-up reads and writes the
// same file. Every change must be there at the end.
void ConcurrentSetsKeepEveryChange(const TempFolder& dir) {
    PrefsFolderAt folder(dir.path);
    const std::string render =
        BinPath("hyhost") + " render --frames 2 --size 32x24 -o " + (dir / "r");
    int sets = 0;
    for (int round = 0; round < 4; ++round) {
        // The numbers move with the round, so a value left from the round before cannot pass for
        // this one: round 2 sets the sliders to 12, 22 and 32 and the left edge to 0.03.
        const std::string s1 = std::to_string(10 + round), s2 = std::to_string(20 + round),
                          s3 = std::to_string(30 + round);
        const char* format = round % 2 ? "pal" : "hd";
        const char* keep = round % 2 ? "on" : "off";
        // Each command changes a different field, so the order in which the tools finish does not
        // matter. A tool that read the file, waited, and wrote its old copy back would undo a
        // neighbour's change, and show would then lack that value.
        const std::vector<std::string> commands = {
            "--slider 1=" + s1,
            "--slider 2=" + s2,
            "--slider 3=" + s3,
            "--rect 0.0" + std::to_string(round + 1) + ",0.9,0.1,0.9",
            std::string("--format ") + format,
            std::string("--keep-props ") + keep};
        std::string line = "(";
        for (size_t i = 0; i < commands.size(); ++i) {
            // The whole "set or echo" list goes to the background. Normal output is dropped, but a
            // failing tool leaves its error text and a FAILED line with its arguments, which the
            // check for empty output below reports.
            line += BinPath("zorprefs") + " set " + commands[i] + " >/dev/null || echo FAILED " +
                    commands[i] + " & ";
            // True for i = 1 and i = 4, so two renders start in the middle of each round's six
            // tools. Their output and exit status are ignored; they are there for the reads and
            // writes of their start-up.
            if (i % 3 == 1) line += render + std::to_string(i) + ".mp4 >/dev/null 2>&1 & ";
            ++sets;
        }
        // The subshell ends after all its background jobs have, so show runs on the final file.
        // The brackets also let the 2>&1 that RunCommand appends cover every tool in the line.
        line += "wait)";
        const std::string out = RunCommand(line);
        EXPECT_EQ(out, "") << "round " << round;
        const std::string shown = Zorprefs("show");
        for (const std::string& want :
             {"slider 1 (cyan):     " + s1, "slider 2 (magenta):  " + s2,
              "slider 3 (yellow):   " + s3, "left 0.0" + std::to_string(round + 1) + ",",
              std::string("video format:        ") + (round % 2 ? "PAL" : "HD"),
              std::string("keep proportions:    ") + keep})
            EXPECT_NE(shown.find(want), std::string::npos)
                << "round " << round << " lost " << want << "\n"
                << shown;
    }
    // Four rounds of six commands make 24; the bound catches a table that was shortened until
    // little runs at the same time.
    EXPECT_GE(sets, 20);
}

void WriteText(const std::string& file, const std::string& text) {
    WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
}

const std::string kSource = "resource 'STR#' 1 \"x\"\n    \"a\"\nend\n";

// Wraps the macro in a function, so that the choice is an ordinary condition and the code behind
// it is compiled in every build.
bool UnderSanitizers() { return ZOR_ADDRESS_SANITIZER; }

// Two different contents, neither a resource file, so that a case with two damaged files can tell
// which one was kept under which name.
const std::vector<uint8_t> kGarbage1 = {'n', 'o', 't', ' ', 'o', 'n', 'e'};
const std::vector<uint8_t> kGarbage2 = {'n', 'o', 'r', ' ', 't', 'h', 'i', 's'};

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. A new case needs a label and a function taking its directory.
const std::vector<HostileCase>& Cases() {
    static const std::vector<HostileCase> cases = {
        {"a planted link at the resource writer's temporary name",
         [](const TempFolder& dir) {
             PlantedLinkAtTemporaryName(dir, [](const std::string& target) {
                 std::string why;
                 const bool ok = platform::WriteFileAtomically(target, {1, 2, 3}, &why);
                 EXPECT_EQ(why, "");
                 return ok;
             });
         }},
        {"a planted link at the PNG writer's temporary name",
         [](const TempFolder& dir) {
             PlantedLinkAtTemporaryName(dir, [](const std::string& target) {
                 // Two rows of two 4-byte pixels, which gives the 8 bytes per row passed below.
                 const uint32_t pixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
                 std::string why;
                 const bool ok = PlatformWritePNG(target, pixels, 2, 2, 8, &why);
                 EXPECT_EQ(why, "");
                 return ok;
             });
         }},
        {"rescompile told to write over its source, by name and through links",
         [](const TempFolder& dir) {
             WriteText(dir / "x.r", kSource);
             fs::create_symlink(dir / "x.r", dir / "link.r");
             fs::create_hard_link(dir / "x.r", dir / "hard.r");
             // Four spellings of one file. The hard link shares no path with the source and is no
             // symbolic link, so comparing resolved names would miss it; it takes the file's
             // identity. The last spelling goes up to the parent and back down by the directory's
             // own name.
             for (const std::string& out :
                  {dir / "x.r", dir / "link.r", dir / "hard.r",
                   dir / "../" + fs::path(dir.path).filename().string() + "/x.r"}) {
                 int status = 0;
                 const std::string said =
                     RunCommand(BinPath("rescompile") + " " + (dir / "x.r") + " " + out, &status);
                 // Status 2 marks a command line that is refused, as against the 1 that the next
                 // case expects for a source that does not compile.
                 EXPECT_EQ(status, 2) << out;
                 EXPECT_NE(said.find("is the source " + dir / "x.r" + " itself"), std::string::npos)
                     << said;
             }
             EXPECT_EQ(ReadBytes(dir / "x.r"),
                       std::vector<uint8_t>(kSource.begin(), kSource.end()));
             // An output moved into place by rename would have turned the link into a plain file
             // while leaving x.r intact, so the bytes alone do not prove enough.
             EXPECT_TRUE(fs::is_symlink(dir / "link.r"));
         }},
        {"rescompile fed terminal escapes and binary bytes",
         [](const TempFolder& dir) {
             // The literal is split after \x07 because a hex escape takes in every hex digit that
             // follows: joined up, the b and a of "bage" would become part of the number.
             WriteText(dir / "bad.r",
                       "gar\x1b]0;owned\x07"
                       "bage\xff\n");
             int status = 0;
             const std::string said = RunCommand(
                 BinPath("rescompile") + " " + (dir / "bad.r") + " " + (dir / "out"), &status);
             EXPECT_EQ(status, 1);
             EXPECT_NE(said.find("not \"gar\\x1B]0;owned\\x07bage\\xFF\""), std::string::npos)
                 << said;
             // Works whether char is signed or not: the byte 0xFF is either -1, which is below
             // 0x20, or 255, which is above 0x7E. Newline is the one control character let
             // through.
             for (const char c : said) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << said;
             EXPECT_FALSE(fs::exists(dir / "out"));
         }},
        {"resdump given a huge file that is not a resource file",
         [](const TempFolder& dir) {
             if (UnderSanitizers())
                 return;  // the memory limit below would stop the sanitizer itself
             // Not a resource file at all, and one whose header claims the whole 300 MB.
             const std::vector<uint8_t> claims = {
                 'Z', 'R', 'E', 'S', 1, 0, 24, 0, 0, 0, 0, 0,
                 0,   0,   0,   0,   0, 0, 0,  0, 0, 0, 0, 0x80};  // index at 2 GiB
             struct Big {
                 std::vector<uint8_t> header;
                 uintmax_t size;
                 std::string said;
             };
             // The sizes are 300 MiB and 2 GiB, while ulimit -v counts in KiB, so 100000 allows
             // about 98 MiB of address space. In the second file the claimed index offset,
             // 0x80000000, equals the file's size.
             for (const Big& big :
                  {Big{{'Z', 'R', 'E', 'S'}, 300u << 20, "resource file format 0 is not known"},
                   Big{claims, uintmax_t(1) << 31, "a resource file is at most 64 MiB"}}) {
                 WriteBytes(dir / "big", big.header);
                 // Growing the file this way fills it with zeros without writing them out. In the
                 // first file the bytes after ZRES are therefore zero, hence "format 0" in the
                 // expected message.
                 fs::resize_file(dir / "big", big.size);
                 int status = 0;
                 // Reading it whole would pass the limit; its header and size are enough to refuse it.
                 const std::string said = RunCommand(
                     "ulimit -v 100000; " + BinPath("resdump") + " " + (dir / "big"), &status);
                 EXPECT_EQ(status, 1);
                 EXPECT_NE(said.find(dir / "big" + ": "), std::string::npos) << said;
                 EXPECT_NE(said.find(big.said), std::string::npos) << said;
             }
         }},
        {"a truncated plug-in file",
         [](const TempFolder& dir) {
             // The cuts are made in a copy, since the other tests load the built bundle itself.
             const std::string bundle = dir / "Zorvane.bundle";
             fs::copy(BinPath("Zorvane.bundle"), bundle, fs::copy_options::recursive);
             const std::string library = bundle + "/Contents/Linux/zor.so";
             const auto whole = fs::file_size(library);
             // Cut inside the code, inside the header, and to nothing.
             for (const uintmax_t size : {whole - 1, whole / 8, uintmax_t(100), uintmax_t(0)}) {
                 // The sizes go down, so each step shortens what the last one left and none pads
                 // the library with zeros.
                 fs::resize_file(library, size);
                 int status = 0;
                 const std::string said =
                     RunCommand(BinPath("hyhost") + " info --bundle " + bundle, &status);
                 EXPECT_EQ(status, 4) << size << ": " << said;
                 EXPECT_NE(said.find(library + ": "), std::string::npos) << said;
                 // A 64-bit ELF header takes 64 bytes. The cut to 100 keeps it whole and loses
                 // what it points to, so the message is "truncated"; the cut to 0 has no header at
                 // all.
                 EXPECT_NE(said.find(size < 64 ? "no ELF header" : "truncated"), std::string::npos)
                     << said;
             }
         }},
        {"description records that are nil",
         [](const TempFolder&) {
             InFreshProcess([] {
                 HYPluginEntryProc entry = LoadBuiltBundleEntry();
                 ASSERT_TRUE(entry);
                 for (int missing = 0; missing < 3; ++missing) {
                     FakeHost host(entry);
                     // A known pattern, so that a single byte written to the record shows up in
                     // the comparison below.
                     std::memset(&host.info2, 0x5A, sizeof host.info2);
                     const HY2PluginGetInfo before = host.info2;
                     if (missing == 0) host.params.getInfo = nullptr;
                     if (missing == 1) host.params.getInfo2 = nullptr;
                     if (missing == 2) host.params.getInfo3 = nullptr;
                     EXPECT_EQ(host.Call(kPlugGetInfo), kPluginBadParams)
                         << "record " << missing + 1;
                     // With getInfo3 nil the second record must still be untouched, so the
                     // pointers have to be checked before any record is filled. With getInfo2 nil
                     // the comparison would say nothing, as the plug-in was not given that record.
                     if (missing != 1) {
                         EXPECT_EQ(std::memcmp(&host.info2, &before, sizeof before), 0);
                     }
                 }
             });
         }},
        {"twenty settings tools and renders at once", ConcurrentSetsKeepEveryChange},
        {"a folder named like the damaged file's place",
         [](const TempFolder& dir) {
             PrefsFolderAt folder(dir.path);
             WriteBytes(dir / "kelzo-Prefs", kGarbage1);
             // The first name for a damaged file is taken by a folder with something in it. The
             // tool has to move on to .damaged.2 and leave the folder's content alone.
             fs::create_directory(dir / "kelzo-Prefs.damaged");
             WriteBytes(dir / "kelzo-Prefs.damaged/mine", {1});
             int status = 0;
             const std::string out = Zorprefs("set --slider 1=70", &status);
             EXPECT_EQ(status, 0) << out;
             EXPECT_NE(out.find("kept it as " + dir / "kelzo-Prefs.damaged.2"), std::string::npos)
                 << out;
             EXPECT_EQ(ReadBytes(dir / "kelzo-Prefs.damaged.2"), kGarbage1);
             EXPECT_EQ(ReadBytes(dir / "kelzo-Prefs.damaged/mine"), std::vector<uint8_t>{1});
             EXPECT_NE(Zorprefs("show").find("slider 1 (cyan):     70"), std::string::npos);
         }},
        {"two damaged files in a row",
         [](const TempFolder& dir) {
             PrefsFolderAt folder(dir.path);
             WriteBytes(dir / "kelzo-Prefs", kGarbage1);
             int status = 0;
             Zorprefs("set --slider 1=70", &status);
             EXPECT_EQ(status, 0);
             WriteBytes(dir / "kelzo-Prefs", kGarbage2);
             Zorprefs("set --slider 1=71", &status);
             EXPECT_EQ(status, 0);
             // The first damaged file keeps its name and the second gets the next free one, so a
             // later accident does not overwrite what was saved from an earlier one.
             EXPECT_EQ(ReadBytes(dir / "kelzo-Prefs.damaged"), kGarbage1);
             EXPECT_EQ(ReadBytes(dir / "kelzo-Prefs.damaged.2"), kGarbage2);
         }},
        {"a folder where the settings file should be",
         [](const TempFolder& dir) {
             PrefsFolderAt folder(dir.path);
             fs::create_directory(dir / "kelzo-Prefs");
             int status = 0;
             std::string out = Zorprefs("show", &status);
             EXPECT_NE(out.find(dir / "kelzo-Prefs" + " is a folder, not a preferences file"),
                       std::string::npos)
                 << out;
             out = Zorprefs("set --slider 1=70", &status);
             EXPECT_EQ(status, 1);
             EXPECT_NE(out.find("is a folder, not a preferences file"), std::string::npos) << out;
             // Unlike a file with damaged content, the folder is not moved aside to make room.
             EXPECT_TRUE(fs::is_directory(dir / "kelzo-Prefs"));
         }},
        {"XDG_CONFIG_HOME that is not an absolute path",
         [](const TempFolder& dir) {
             PrefsFolderAt folder("relative/config");
             const char* savedHome = std::getenv("HOME");
             // The relative path is passed over in favour of .config under HOME. HOME is pointed
             // at the empty directory, so the lookup ends in a folder that does not exist and the
             // user's real settings are not touched.
             const std::string home = savedHome ? savedHome : "";
             ::setenv("HOME", dir.path.c_str(), 1);
             int status = 0;
             const std::string out = Zorprefs("set --slider 1=70", &status);
             ::setenv("HOME", home.c_str(), 1);
             EXPECT_EQ(status, 1);
             EXPECT_NE(out.find(dir / ".config" + " does not exist"), std::string::npos) << out;
             // Both halves are wanted in the message: the folder that was tried, and why the
             // variable the user set did not count.
             EXPECT_NE(out.find("XDG_CONFIG_HOME=relative/config is not an absolute path"),
                       std::string::npos)
                 << out;
         }},
    };
    return cases;
}

}  // namespace

TEST(HostileCases, EachLeavesFilesAsTheyWereAndSaysWhy) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Made inside the loop, so each case starts empty and its files are gone before the next.
        // An ASSERT that fails in a case leaves that case's function only, and the loop goes on.
        TempFolder dir;
        c.run(dir);
    }
}

TEST(TemporaryFile, OwnerOnlyWhileWrittenThenTheModeOfTheFileItReplaces) {
    TempFolder dir;
    const std::string kept = dir / "kept";
    WriteBytes(kept, {1});
    ::chmod(kept.c_str(), 0444);
    platform::TemporaryFile temp;
    ASSERT_TRUE(temp.Create(kept, ".png"));
    // The temporary file has to be in the target's folder, because rename cannot move a file from
    // one file system to another.
    EXPECT_EQ(fs::path(temp.Path()).parent_path(), fs::path(dir.path));
    EXPECT_EQ(temp.Path().substr(temp.Path().size() - 4), ".png");
    struct stat st {};
    ASSERT_EQ(::stat(temp.Path().c_str(), &st), 0);
    // The mask 07777 drops the file type bits from st_mode and keeps the permissions. Before the
    // commit the file is 0600, even though the one it will replace can be read by everyone.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(platform::WriteAll(temp.Fd(), "new", 3));
    ASSERT_TRUE(temp.Commit());
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    // The file being read-only does not stop the commit, since a rename needs write permission on
    // the folder; the new content takes over mode 0444.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(ReadBytes(kept), (std::vector<uint8_t>{'n', 'e', 'w'}));

    // With nothing to replace, the mode follows the umask: 0666 without the bits of 027 is 0640.
    // The mask therefore has to stay set until the commit is done.
    const mode_t saved = ::umask(027);
    platform::TemporaryFile fresh;
    ASSERT_TRUE(fresh.Create(dir / "fresh"));
    ASSERT_TRUE(fresh.Commit());
    ::umask(saved);
    ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Dropped without a commit, it leaves nothing behind.
    {
        platform::TemporaryFile dropped;
        ASSERT_TRUE(dropped.Create(dir / "dropped"));
    }
    // The two entries are kept and fresh. The count also takes in temporary names, so a leftover
    // from any of the three files would raise it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 2);
}
