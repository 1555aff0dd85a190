// HyhostRun.h - running the built hyhost from a test: its exit status and
// what it said on standard error.
#ifndef ZOR_HYHOSTRUN_H
#define ZOR_HYHOSTRUN_H

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string BinDir() {
    const char* dir = std::getenv("ZOR_BIN_DIR");
    return dir ? dir : ".";
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunResult {
    int status;
    std::string err;
};

// Runs hyhost with the arguments (a shell word list) and a preferences
// folder, in the folder cwd when one is given; dir takes its messages.
inline RunResult RunHyhost(const std::string& args, const std::filesystem::path& prefs,
                           const std::filesystem::path& dir,
                           const std::filesystem::path& cwd = {}) {
    const std::filesystem::path err = dir / "stderr.txt";
    const std::string in = cwd.empty() ? "" : "cd '" + cwd.string() + "' && ";
    const std::string cmd = in + "XDG_CONFIG_HOME='" + prefs.string() + "' '" + BinDir() +
                            "/hyhost' " + args + " >/dev/null 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    RunResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(err)};
    std::filesystem::remove(err);
    return r;
}

#endif
