// launch.cpp - opening a document with the desktop's opener, started
// directly (fork and exec, no shell), so a path is only ever a path.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../base/CFObject.h"
#include "platform/LaunchServices.h"

namespace {

// How long an opener has to fail before it counts as having opened the file.
constexpr int kOpenerAnswerMs = 1500;

}  // namespace

extern "C" {

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
    if (!url || !fsRef || url->path.empty() || url->path.size() >= sizeof fsRef->path) return false;
    struct stat st;
    if (stat(url->path.c_str(), &st) != 0) return false;
    std::memcpy(fsRef->path, url->path.c_str(), url->path.size() + 1);
    return true;
}

OSStatus LSOpenFSRef(const FSRef* inRef, FSRef* outLaunchedRef) {
    if (!inRef || !inRef->path[0]) return paramErr;
    if (outLaunchedRef) *outLaunchedRef = *inRef;
    struct stat st;
    if (stat(inRef->path, &st) != 0) return fnfErr;
    const char* env = std::getenv("ZOR_OPENER");
    std::string opener = env && *env ? env : "xdg-open";
    // A path that starts with "-" would read as an option to the opener.
    std::string path = inRef->path;
    if (path[0] == '-') path = "./" + path;
    char* argv[] = {opener.data(), path.data(), nullptr};
    // Started twice removed, so the viewer is nobody's zombie. The middle
    // process waits a moment for the opener: one that ends at once with a
    // failure (xdg-open finding no viewer for the file) is reported; one
    // still running then is taken to have opened it. A pipe that closes on
    // exec and at the middle process's end carries what went wrong.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return OSStatus(-errno);
    const pid_t child = fork();
    if (child < 0) {
        const int err = errno;
        close(fds[0]);
        close(fds[1]);
        return OSStatus(-err);
    }
    if (child == 0) {
        close(fds[0]);
        setsid();
        const pid_t openerPid = fork();
        if (openerPid == 0) {
            execvp(argv[0], argv);
            const OSStatus err = errno == ENOENT ? OSStatus(fnfErr) : OSStatus(-errno);
            (void)!write(fds[1], &err, sizeof err);
            _exit(127);
        }
        for (int waited = 0; openerPid > 0 && waited < kOpenerAnswerMs; waited += 10) {
            int status = 0;
            if (waitpid(openerPid, &status, WNOHANG) != openerPid) {
                usleep(10 * 1000);
                continue;
            }
            const OSStatus failed = kLSApplicationNotFoundErr;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
                (void)!write(fds[1], &failed, sizeof failed);
            break;
        }
        _exit(0);
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    OSStatus result = noErr;
    ssize_t n;
    while ((n = read(fds[0], &result, sizeof result)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    return n == ssize_t(sizeof result) ? result : noErr;
}

}  // extern "C"
