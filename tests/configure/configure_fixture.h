// configure_fixture.h - running hyhost and the tools from the configure
// tests: each run gets the Preferences folder the test names, and its
// status and output come back.
#ifndef ZOR_TESTS_CONFIGURE_FIXTURE_H
#define ZOR_TESTS_CONFIGURE_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

inline std::string BinDir() {
    const char* d = std::getenv("ZOR_BIN_DIR");
    return d ? d : ".";
}

inline std::string SourceDir() {
    const char* d = std::getenv("ZOR_SOURCE_DIR");
    return d ? d : fs::path(__FILE__).parent_path().parent_path().parent_path().string();
}

inline std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

inline std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string WriteText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

inline bool HaveProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

struct RunResult {
    int status = -1;
    std::string output;  // standard output and error together
};

// A command line of our own making, run by the shell.
inline RunResult RunShell(const std::string& command) {
    RunResult r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// hyhost or a tool of the build with the Preferences folder prefs.
inline RunResult RunTool(const std::string& tool, const std::string& args, const fs::path& prefs) {
    return RunShell("XDG_CONFIG_HOME=" + Quote(prefs) + " " + Quote(BinDir() + "/" + tool) + " " +
                    args);
}

// A folder of this test process's own, removed with the process's others.
inline fs::path TestDir(const std::string& tag) {
    const fs::path dir =
        fs::temp_directory_path() / ("zor-configure-" + std::to_string(::getpid())) / tag;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct TestDirCleanup : ::testing::Environment {
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("zor-configure-" + std::to_string(::getpid())),
                       ec);
    }
};
inline const bool kTestDirCleanup = (::testing::AddGlobalTestEnvironment(new TestDirCleanup), true);

#endif
