// The processors hyhost sizes its threads by: the affinity mask of the
// asking thread, held to a cgroup quota read from a fake cgroup folder.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <thread>

#include "usable_cpus.h"

namespace fs = std::filesystem;

namespace {

// Pid 0 asks for the mask of the calling thread, so the count belongs to whichever thread calls
// this. The tests expect this number wherever no quota applies.
unsigned AllowedNow() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return unsigned(CPU_COUNT(&set));
}

// A cgroup folder of the test's own, with files written into it.
class FakeCgroup : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("usable-cpus-" + std::to_string(getpid()));
        // A folder left by an earlier process with the same id could still hold quota files, so it
        // is emptied before use.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& relative, const std::string& text) {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Usable reads it.
        std::ofstream(path) << text << "\n";
    }
    // selfCgroup takes the form of /proc/self/cgroup: lines of hierarchy, controllers and path,
    // where "0::" marks v2.
    unsigned Usable(const std::string& selfCgroup) {
        return UsableCpusUnder(root_.string(), selfCgroup);
    }
    fs::path root_;
};

TEST_F(FakeCgroup, AThreadPinnedToOneCpuGetsOne) {
    unsigned seen = 0;
    // Pinning happens in a separate thread so that the test's own thread keeps its full mask for
    // the last check.
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        // The CPU the thread is running on is one it may use, whereas a fixed number might lie
        // outside the mask.
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
        seen = Usable("0::/\n");
    });
    // The join must come before seen is read, as seen is a plain variable written by the other
    // thread.
    pinned.join();
    EXPECT_EQ(seen, 1u);
    EXPECT_EQ(Usable("0::/\n"), AllowedNow());
}

TEST_F(FakeCgroup, QuotasHoldTheCountDown) {
    const unsigned allowed = AllowedNow();
    // The largest quota below gives 2, so with three CPUs or more a result of 2 can't come from
    // the mask alone.
    if (allowed < 3) GTEST_SKIP() << "needs three CPUs in the affinity mask";
    struct Case {
        const char* what;
        // Paths relative to the fake root, with their contents. Quota over period gives the count:
        // 150000 / 100000 is 1.5 and becomes 2, 20000 / 100000 is 0.2 and becomes 1.
        std::vector<std::pair<std::string, std::string>> files;
        std::string selfCgroup;
        unsigned want;  // UINT_MAX: the affinity mask's count
    } cases[] = {
        {"v2, a CPU and a half rounds up", {{"cpu.max", "150000 100000"}}, "0::/\n", 2},
        {"v2, no quota", {{"cpu.max", "max 100000"}}, "0::/\n", UINT_MAX},
        {"v2, no cpu.max at all", {}, "0::/\n", UINT_MAX},
        {"v2, a parent's quota holds its children",
         {{"box/cpu.max", "200000 100000"}, {"box/job/cpu.max", "max 100000"}},
         "0::/box/job\n",
         2},
        {"v2, a quota under a CPU is one", {{"cpu.max", "20000 100000"}}, "0::/\n", 1},
        {"v1, cpu and cpuacct mounted together",
         {{"cpu,cpuacct/box/cpu.cfs_quota_us", "100000"},
          {"cpu,cpuacct/box/cpu.cfs_period_us", "100000"}},
         "4:memory:/box\n3:cpu,cpuacct:/box\n",
         1},
        {"v1, no quota (-1)",
         {{"cpu/cpu.cfs_quota_us", "-1"}, {"cpu/cpu.cfs_period_us", "100000"}},
         "1:cpu:/\n",
         UINT_MAX},
        {"v1, a container's own cgroup mounted as the root",
         {{"cpu/cpu.cfs_quota_us", "200000"}, {"cpu/cpu.cfs_period_us", "100000"}},
         "1:cpu:/docker/0123abcd\n",
         2},
        {"garbage in the files", {{"cpu.max", "lots"}}, "0::/\nnonsense\n", UINT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder: the cpu.max of 20000 would otherwise still be there for the
        // v1 cases after it.
        fs::remove_all(root_);
        fs::create_directories(root_);
        for (const auto& [file, text] : c.files) Write(file, text);
        EXPECT_EQ(Usable(c.selfCgroup), c.want == UINT_MAX ? allowed : c.want);
    }
}

}  // namespace
