// Opening documents: the path reaches the opener as one argument, whatever
// characters it holds, and no shell ever sees it.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/LaunchServices.h"
#include "toolkit_fixture.h"

namespace {

// Runs a small shell script as the document opener and compares the argument it logged with the
// document's path. ZOR_OPENER selects that script, LSOpenFSRef starts it, and this helper waits
// for its log, polling up to 200 times at 10 ms, about two seconds. If the log never appears the
// helper returns an empty string, so the comparison fails and nothing hangs.
std::string readWhenThere(const std::filesystem::path& p) {
    for (int i = 0; i < 200 && !std::filesystem::exists(p); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LaunchServices, PathGoesToTheOpenerAsOneArgument) {
    const auto dir = TempDir("launch");
    const auto log = dir / "argv.txt";
    // The opener writes each argument on a line of its own.
    const std::string opener =
        WriteFile(dir / "opener.sh",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() +
                      ".tmp'\nmv '" + log.string() + ".tmp' '" + log.string() + "'\n");
    chmod(opener.c_str(), 0755);
    setenv("ZOR_OPENER", opener.c_str(), 1);

    const char* names[] = {"manual.pdf", "my manual; rm -rf x $(touch pwned) `id`.pdf", "-n.pdf"};
    for (const char* name : names) {
        std::filesystem::remove(log);
        const std::string doc = WriteFile(dir / name, "%PDF-1.4\n");
        CFStringRef path = CFStringCreateWithCString(nullptr, doc.c_str(), kCFStringEncodingUTF8);
        CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false);
        FSRef ref;
        ASSERT_TRUE(CFURLGetFSRef(url, &ref));
        EXPECT_EQ(LSOpenFSRef(&ref, nullptr), noErr);
        const std::string expected = doc;
        EXPECT_EQ(readWhenThere(log), expected + "\n") << name;
        CFRelease(url);
        CFRelease(path);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));

    // A missing file, and an opener that cannot be started.
    CFStringRef gone =
        CFStringCreateWithCString(nullptr, (dir / "gone.pdf").c_str(), kCFStringEncodingUTF8);
    CFURLRef goneURL = CFURLCreateWithFileSystemPath(nullptr, gone, kCFURLPOSIXPathStyle, false);
    FSRef ref;
    EXPECT_FALSE(CFURLGetFSRef(goneURL, &ref));
    EXPECT_EQ(LSOpenFSRef(nullptr, nullptr), paramErr);
    std::snprintf(ref.path, sizeof ref.path, "%s", (dir / "manual.pdf").c_str());
    setenv("ZOR_OPENER", (dir / "no-such-opener").c_str(), 1);
    EXPECT_NE(LSOpenFSRef(&ref, nullptr), noErr);
    // An opener that starts and fails at once found no program for the file
    // (xdg-open without a PDF viewer); one that keeps running opened it.
    const struct {
        const char* script;
        OSStatus expected;
    } openers[] = {{"exit 3", kLSApplicationNotFoundErr},
                   {"kill -9 $$", kLSApplicationNotFoundErr},
                   {"exit 0", noErr},
                   {"sleep 3", noErr}};
    for (const auto& o : openers) {
        const std::string path =
            WriteFile(dir / "answers.sh", std::string("#!/bin/sh\n") + o.script + "\n");
        chmod(path.c_str(), 0755);
        setenv("ZOR_OPENER", path.c_str(), 1);
        EXPECT_EQ(LSOpenFSRef(&ref, nullptr), o.expected) << o.script;
    }
    unsetenv("ZOR_OPENER");
    CFRelease(goneURL);
    CFRelease(gone);
}

}  // namespace
