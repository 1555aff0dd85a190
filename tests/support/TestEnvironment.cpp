// TestEnvironment.cpp - built into every test program: the plug-in reads and
// writes its preferences on its first call, so each test process gets a
// Preferences folder of its own, removed when the process that made it ends,
// and no test ever reads or changes the developer's own settings. Tests that
// need another folder set XDG_CONFIG_HOME themselves.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PrivatePreferencesFolder {
    PrivatePreferencesFolder() {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / "zor-test-prefs-XXXXXX").string();
        buffer = pattern;
        if (!::mkdtemp(buffer.data())) return;
        owner = ::getpid();
        ::setenv("XDG_CONFIG_HOME", buffer.c_str(), 1);
    }
    ~PrivatePreferencesFolder() {
        // Death-test children run this too: only the maker removes it.
        if (owner == ::getpid()) {
            std::error_code ignored;
            std::filesystem::remove_all(buffer, ignored);
        }
    }
    std::string buffer;
    pid_t owner = -1;
};

PrivatePreferencesFolder gFolder;

}  // namespace
