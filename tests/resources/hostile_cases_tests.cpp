// Hostile and careless cases: what an attacker plants and what a hurried
// user types must leave every file as it was and end in a clear message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ResourceTestSupport.h"
#include "platform/PNGFile.h"
#include "platform/Resources.h"
#include "platform/TemporaryFile.h"

namespace fs = std::filesystem;

namespace {

const std::vector<uint8_t> kVictimBytes = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};

// Plants a link to the victim at every temporary name the writer picks, just
// before it creates the file, and at the names older writers used.
struct PlantedLinks {
    explicit PlantedLinks(const TempFolder& dir, const std::string& target)
        : victim(dir / "victim") {
        WriteBytes(victim, kVictimBytes);
        const std::string pid = std::to_string(::getpid());
        for (const std::string& old : {target + ".tmp-" + pid, target + ".tmp"}) fs::create_symlink(victim, old);
        platform::SetTemporaryFileProbe([this](const std::string& temp) {
            if (planted++ == 0) fs::create_symlink(victim, temp);
        });
    }
    ~PlantedLinks() { platform::SetTemporaryFileProbe({}); }
    std::string victim;
    int planted = 0;
};

struct HostileCase {
    const char* what;
    std::function<void(const TempFolder& dir)> run;
};

void PlantedLinkAtTemporaryName(const TempFolder& dir, const std::function<bool(const std::string&)>& write) {
    const std::string target = dir / "target";
    PlantedLinks links(dir, target);
    EXPECT_TRUE(write(target));
    EXPECT_GE(links.planted, 2) << "the writer took a name that was planted";
    EXPECT_EQ(ReadBytes(links.victim), kVictimBytes);
    EXPECT_TRUE(fs::exists(target));
}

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
                 const uint32_t pixels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
                 std::string why;
                 const bool ok = PlatformWritePNG(target, pixels, 2, 2, 8, &why);
                 EXPECT_EQ(why, "");
                 return ok;
             });
         }},
    };
    return cases;
}

}  // namespace

TEST(HostileCases, EachLeavesFilesAsTheyWereAndSaysWhy) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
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
    EXPECT_EQ(fs::path(temp.Path()).parent_path(), fs::path(dir.path));
    EXPECT_EQ(temp.Path().substr(temp.Path().size() - 4), ".png");
    struct stat st{};
    ASSERT_EQ(::stat(temp.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_TRUE(platform::WriteAll(temp.Fd(), "new", 3));
    ASSERT_TRUE(temp.Commit());
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(ReadBytes(kept), (std::vector<uint8_t>{'n', 'e', 'w'}));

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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 2);
}
