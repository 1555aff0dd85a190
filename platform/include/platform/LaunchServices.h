// LaunchServices.h - opening a document in the user's default application.
#ifndef PLATFORM_LAUNCHSERVICES_H
#define PLATFORM_LAUNCHSERVICES_H

#include "platform/CoreFoundation.h"

extern "C" {

// A reference to an existing file: its absolute path.
typedef struct FSRef {
    char path[4096];
} FSRef;

// False when the URL is no file URL, the file does not exist or the path
// is too long.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);

enum : OSStatus {
    kLSApplicationNotFoundErr = -10814  // no program opened the document
};

// Opens the file with the desktop's opener: $ZOR_OPENER when set, else
// xdg-open. The path goes to it as one argument, no shell in between. The
// opener is waited for a moment (1.5 s) and no longer: one that fails in
// that time gives kLSApplicationNotFoundErr, one still running counts as
// having opened the file. Nonzero too when it cannot be started (fnfErr for
// a missing file or opener, paramErr for a nil reference, else the errno
// negated).
OSStatus LSOpenFSRef(const FSRef* inRef, FSRef* outLaunchedRef);

}  // extern "C"

#endif
