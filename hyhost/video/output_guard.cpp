// output_guard.cpp - files compared by device and inode, so that a link or
// a different spelling of the same path is seen through.
#include "output_guard.h"

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <utility>

#include "image_sequence.h"
#include "platform/Resources.h"

namespace {

using FileId = std::pair<dev_t, ino_t>;

// Follows symbolic links, so a link gives its target's pair, and hard links share one; on failure
// id is left as it was.
bool identify(const std::string& path, FileId& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

}  // namespace

// The list comes back empty for the built-in clip and for a pattern whose scan fails, and an empty
// list matches no target.
std::vector<std::string> InputFiles(const std::string& input) {
    if (input.empty()) return {};  // the built-in clip
    if (!ImageSequence::IsPattern(input)) return {input};
    // The frames the reader reads: the folder's files of the pattern.
    ImageSequence sequence;
    std::string ignored;
    if (!sequence.Scan(input, ignored)) return {};
    std::vector<std::string> files;
    // Frame numbers that Has turns down add no path, so the list can be shorter than FrameCount().
    for (int64_t frame = 0; frame < sequence.FrameCount(); ++frame)
        if (sequence.Has(frame)) files.push_back(sequence.PathOf(frame));
    return files;
}

bool CheckTargetsAreNotInputs(const std::vector<std::string>& inputs,
                              const std::vector<std::string>& targets, std::string& error,
                              const std::string& what) {
    // The values point into inputs, which outlives this map.
    std::map<FileId, const std::string*> read;
    for (const std::string& path : inputs) {
        FileId id;
        // emplace keeps the first path for a repeated file, so that is the spelling the message
        // gives.
        if (identify(path, id)) read.emplace(id, &path);
    }
    for (const std::string& path : targets) {
        FileId id;
        if (!identify(path, id)) continue;
        const auto it = read.find(id);
        if (it == read.end()) continue;
        // With input a.mov, target a.mov gets the short message; ./a.mov has the same id but
        // different text, so both names are given.
        error =
            *it->second == path
                ? "the " + what + " " + path + " is the input; choose another name for the " + what
                : "the " + what + " " + path + " is the input " + *it->second +
                      " (the same file under another name); choose another name for the " + what;
        return false;
    }
    return true;
}

bool CheckOutputTargets(const std::string& input, std::vector<std::string> targets,
                        const std::string& trace) {
    const std::vector<std::string> inputs = InputFiles(input);
    std::string error;
    const bool traced = !trace.empty() && trace != "-";
    // The trace is checked apart from the outputs so that the message calls it a trace file.
    if (!CheckTargetsAreNotInputs(inputs, targets, error) ||
        (traced && !CheckTargetsAreNotInputs(inputs, {trace}, error, "trace file"))) {
        std::fprintf(stderr, "hyhost: %s\n", platform::PrintableText(error, true).c_str());
        return false;
    }
    // targets is a by-value copy, so the caller's list doesn't grow.
    if (traced) targets.push_back(trace);
    for (const std::string& path : targets) {
        struct stat st {};
        // A link to a folder counts as a folder here, while a path that cannot be looked up
        // passes.
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "hyhost: cannot write %s: a folder of that name is in the way\n",
                         platform::PrintableText(path, true).c_str());
            return false;
        }
    }
    return true;
}
