// files.cpp - directory numbers, file references and the Preferences folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/ModuleUnload.h"

namespace {

// Stands in for classic directory numbers by keeping one process-wide list of paths, guarded by
// gDirLock, where a path's position gives its number. FSPathMakeFSSpec and FindFolder add paths to
// the list, and FSDirectoryPath turns a number back into its path. An FSSpec therefore carries
// just a number and a name, and FSSpecPath joins them again. Numbers hold for the life of the list
// and mean nothing in another process.
constexpr int16_t kSystemVolume = -1;
constexpr int32_t kFirstDirID = 2;  // 1 and below are never handed out

std::mutex gDirLock;
std::vector<std::string>*& directoriesPointer() {
    static auto* dirs = new std::vector<std::string>;
    return dirs;
}
std::vector<std::string>& directories() { return *directoriesPointer(); }

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The same path always gets the same number.
int32_t directoryID(const std::string& path) {
    // FSDirectoryPath takes this same non-recursive mutex, so neither function may be called with
    // it held.
    std::lock_guard g(gDirLock);
    auto& dirs = directories();
    for (size_t i = 0; i < dirs.size(); ++i)
        if (dirs[i] == path) return kFirstDirID + int32_t(i);
    // Entries are appended and never reordered, since the position is the number: the first path
    // gets 2, the second 3.
    dirs.push_back(path);
    return kFirstDirID + int32_t(dirs.size() - 1);
}

bool validName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The spec is filled before the file is looked for, so fnfErr still leaves a usable spec, for
// instance to create that file. With dirNFErr or bdNamErr it is left untouched. The 255-byte limit
// lets the length fit the leading count byte.
OSErr fillSpec(int32_t dirID, const std::string& name, FSSpec* spec) {
    const std::string dir = FSDirectoryPath(dirID);
    if (dir.empty() || !isDirectory(dir)) return dirNFErr;
    if (!validName(name) || name.size() > 255) return bdNamErr;
    spec->vRefNum = kSystemVolume;
    spec->parID = dirID;
    spec->name[0] = uint8_t(name.size());
    name.copy(reinterpret_cast<char*>(spec->name + 1), name.size());
    struct stat st {};
    if (::stat((dir + "/" + name).c_str(), &st) != 0) return fnfErr;
    return noErr;
}

}  // namespace

std::string platform::PreferencesFolderPath(std::string* source) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory
    // rules say; it would depend on wherever the host was started.
    if (xdg && xdg[0] == '/') {
        if (source) *source = "XDG_CONFIG_HOME";
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        if (source) *source = "HOME";
        return std::string(home) + "/.config";
    }
    if (source) source->clear();
    return "";
}

std::string FSDirectoryPath(int32_t dirID) {
    std::lock_guard g(gDirLock);
    auto& dirs = directories();
    if (dirID < kFirstDirID || size_t(dirID - kFirstDirID) >= dirs.size()) return "";
    return dirs[size_t(dirID - kFirstDirID)];
}

std::string FSSpecPath(const FSSpec& spec) {
    const std::string dir = FSDirectoryPath(spec.parID);
    if (dir.empty()) return "";
    // The root already ends in a slash, so it is dropped here: "/" and "x" give "/x", not "//x".
    return (dir == "/" ? "" : dir) + "/" +
           std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

OSErr FSPathMakeFSSpec(const std::string& path, FSSpec* spec) {
    if (!spec || path.empty()) return paramErr;
    std::string p = path;
    if (p[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (!cwd) return ioErr;
        p = std::string(cwd) + "/" + p;
        std::free(cwd);
    }
    // "/a/b" splits into "/a" and "b", and "/x" into "/" and "x". A trailing slash leaves an empty
    // name, which fillSpec refuses with bdNamErr.
    const size_t slash = p.find_last_of('/');
    const std::string dir = slash == 0 ? "/" : p.substr(0, slash);
    return fillSpec(directoryID(dir), p.substr(slash + 1), spec);
}

extern "C" {

OSErr FindFolder(int16_t vRefNum, OSType folderType, Boolean createFolder, int16_t* foundVRefNum,
                 int32_t* foundDirID) {
    if (!foundVRefNum || !foundDirID) return paramErr;
    if (vRefNum != kOnSystemDisk || folderType != kPreferencesFolderType) return fnfErr;
    if (createFolder) return paramErr;  // folders are never made on a caller's behalf
    const std::string folder = platform::PreferencesFolderPath();
    if (folder.empty() || !isDirectory(folder)) return fnfErr;
    *foundVRefNum = kSystemVolume;
    *foundDirID = directoryID(folder);
    return noErr;
}

OSErr FSMakeFSSpec(int16_t, int32_t dirID, ConstStr255Param fileName, FSSpec* spec) {
    if (!spec || !fileName) return paramErr;
    return fillSpec(dirID, std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]),
                    spec);
}

}  // extern "C"

// Nothing may look up a directory number after this, because directories() would dereference the
// null pointer.
void ReleaseDirectoriesForUnload() {
    delete directoriesPointer();
    directoriesPointer() = nullptr;
}
