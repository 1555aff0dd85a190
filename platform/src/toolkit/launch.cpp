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
    // Started twice removed, so the viewer is nobody's zombie and we do not
    // wait for it; a pipe that closes on exec tells whether exec worked.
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
        if (fork() == 0) {
            execvp(argv[0], argv);
            const int err = errno;
            (void)!write(fds[1], &err, sizeof err);
            _exit(127);
        }
        _exit(0);
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int execErr = 0;
    ssize_t n;
    while ((n = read(fds[0], &execErr, sizeof execErr)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    if (n == ssize_t(sizeof execErr)) return execErr == ENOENT ? fnfErr : OSStatus(-execErr);
    return noErr;
}

}  // extern "C"
