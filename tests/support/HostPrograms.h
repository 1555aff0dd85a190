// HostPrograms.h - running the programs people run our filters in (ffmpeg,
// melt, gst-launch-1.0) from a test: where the build's programs are, whether
// a program is installed, a shell command with its environment and its
// messages caught, and a video's frames as checksums.
#ifndef ZOR_TEST_HOST_PROGRAMS_H
#define ZOR_TEST_HOST_PROGRAMS_H

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace hostprograms {

// hyhost and zorprefs are beside the test program.
inline std::string BinDir() {
    const char* dir = std::getenv("ZOR_BIN_DIR");
    return dir ? dir : std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

inline bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A shell command in the work folder, after the environment assignments
// `environment` ("NAME='value' ..."), with prefs as the Preferences folder;
// its output and messages go into *messages. The command's exit status, -1
// when it did not exit.
inline int RunIn(const std::filesystem::path& work, const std::string& environment,
                 const std::string& command, const std::filesystem::path& prefs,
                 std::string* messages = nullptr) {
    const std::filesystem::path err = work / "messages.txt";
    const std::string full = "cd '" + work.string() + "' && " + environment + " XDG_CONFIG_HOME='" +
                             prefs.string() + "' " + command + " >'" + err.string() + "' 2>&1";
    const int raw = std::system(full.c_str());
    if (messages) *messages = Slurp(err);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The video frames of a file or image sequence in pixelFormat, one
// checksum each (FFmpeg's framemd5); empty when FFmpeg cannot read it.
inline std::vector<std::string> FrameSums(const std::string& input,
                                          const std::filesystem::path& work,
                                          const std::string& pixelFormat) {
    const std::filesystem::path sums = work / "sums.txt";
    const std::string cmd = "cd '" + work.string() + "' && ffmpeg -nostdin -y -v error -i '" +
                            input + "' -map 0:v -pix_fmt " + pixelFormat + " -f framemd5 '" +
                            sums.string() + "' 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    std::vector<std::string> out;
    std::istringstream in(Slurp(sums));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line.substr(line.rfind(' ') + 1));
    return out;
}

}  // namespace hostprograms

#endif
