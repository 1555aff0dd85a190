// Files.h - file references and the Preferences folder.
//
// A file reference (FSSpec) names a file by its volume, its directory and
// its name. On this system there is one volume, and directories are known
// by numbers the platform hands out for the life of the process: FindFolder
// gives the number of a folder, FSMakeFSSpec combines it with a name.
#ifndef PLATFORM_FILES_H
#define PLATFORM_FILES_H

#include <string>

#include "platform/Types.h"

extern "C" {

struct FSSpec {
    int16_t vRefNum;  // always kOnSystemDisk's volume here
    int32_t parID;    // the directory, a number from FindFolder / FSPathMakeFSSpec
    Str255 name;      // the file's name in that directory (no '/')
};
typedef FSSpec* FSSpecPtr;

typedef int16_t ScriptCode;
enum : ScriptCode {
    smSystemScript = -1
};

enum : int16_t {
    kOnSystemDisk = -32768
};
enum : OSType {
    kPreferencesFolderType = 0x70726566 /* 'pref' */
};
enum : Boolean {
    kDontCreateFolder = 0,
    kCreateFolder = 1
};

// The folder of the given type on the given volume. Only the Preferences
// folder of the system disk is known: $XDG_CONFIG_HOME when it is set to an
// absolute path, else $HOME/.config. The folder is looked up, never created
// (kCreateFolder is refused with paramErr); a missing one gives fnfErr.
OSErr FindFolder(int16_t vRefNum, OSType folderType, Boolean createFolder, int16_t* foundVRefNum,
                 int32_t* foundDirID);

// Fills *spec for fileName in the directory dirID. noErr when the file
// exists, fnfErr when it does not (the reference is still filled in, so it
// can be created), dirNFErr for an unknown or vanished directory, and
// bdNamErr for a name that is empty, too long, ".", ".." or has a '/'.
OSErr FSMakeFSSpec(int16_t vRefNum, int32_t dirID, ConstStr255Param fileName, FSSpec* spec);

}  // extern "C"

enum : OSErr {
    bdNamErr = -37,
    wrPermErr = -61
};

// A reference from a path, for tools that are given a file by name; the
// same results as FSMakeFSSpec.
OSErr FSPathMakeFSSpec(const std::string& path, FSSpec* spec);
// The path a reference names ("" for an unknown directory).
std::string FSSpecPath(const FSSpec& spec);
// The path of a directory number ("" when unknown).
std::string FSDirectoryPath(int32_t dirID);

namespace platform {

// The folder FindFolder looks up for the Preferences folder, whether or not
// it exists ("" when neither variable gives one), and in *source where it
// came from: "XDG_CONFIG_HOME" or "HOME".
std::string PreferencesFolderPath(std::string* source = nullptr);

// An advisory lock (flock) on the lock file "PATH.lock" beside a file, held
// while the object lives, so that processes that read, change and write the
// file take turns. Locks of one path nest within a process (and serialise
// its threads). Where no lock file can be made (a read-only folder) none is
// held; Held() says so and the work goes on as it would alone.
// A lock another process holds is waited for a few seconds at most: after
// a second the wait is reported on standard error with the holder's process
// number, and at the end, or at a signal, it is given up with a message
// naming the lock. GaveUp() then says why: the file may still be read (it
// is only ever replaced whole), but must not be written.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return held_; }
    const std::string& GaveUp() const { return gaveUp_; }  // "" unless given up

private:
    std::string path_;
    bool held_ = false;
    std::string gaveUp_;
};

}  // namespace platform

#endif
