// input_report.cpp - what reading a clip met, in words.
#include <cstdio>
#include <iterator>

#include "frame_source.h"

namespace {

// Only 1 takes the singular, so zero reads "0 frames repeat". The verb is part of the phrase to
// keep it in agreement.
std::string count(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Adds only damage, missing frames and the clip's end; the timing counts stay this report's own.
// The sets count a frame met by both readers once. The file name must be settled before the
// missing sets are joined, since it depends on which report had the earlier first frame.
void InputReport::MergeDamage(const InputReport& other) {
    damaged.insert(other.damaged.begin(), other.damaged.end());
    if (!other.missing.empty() && (missing.empty() || *other.missing.begin() < *missing.begin()) &&
        !other.firstMissingFile.empty())
        firstMissingFile = other.firstMissingFile;
    missing.insert(other.missing.begin(), other.missing.end());
    // A negative endsBefore means no end was met. Otherwise the earlier wins: 100 and 90 give 90,
    // and -1 and 90 give 90.
    if (other.endsBefore >= 0 && (endsBefore < 0 || other.endsBefore < endsBefore))
        endsBefore = other.endsBefore;
}

std::string InputReport::TimingSummary(Rational rate) const {
    std::string joined;
    if (joins > 0)
        joined = "the clip's clock starts again at " + count(joins, "place", "places") +
                 ", as in recordings joined end to end, and its parts play one after the other";
    // Joins alone give just their own sentence, and a clip with nothing to tell gives an empty
    // string.
    if (repeated == 0 && dropped == 0 && wentBack == 0) return joined;
    if (!joined.empty()) joined += "; ";
    char fps[32];
    // Six significant digits without trailing zeros: 23.976024 prints as 23.976 and 25 as 25.
    std::snprintf(fps, sizeof fps, "%.6g", rate.Value());
    std::string text = joined + "the clip's pictures are not evenly timed";
    if (wentBack > 0) text += ", its timestamps go back at " + count(wentBack, "place", "places");
    text += ": to keep " + std::string(fps) + " frames a second, " +
            count(repeated, "frame repeats", "frames repeat") + " the picture before it and " +
            count(dropped, "picture was", "pictures were") + " left out";
    return text;
}

std::string InputReport::DamageSummary(int64_t framesRendered) const {
    // A frame both damaged and missing counts once: damaged {3, 5} and missing {5, 9} make 3
    // affected frames.
    std::set<int64_t> affected = damaged;
    affected.insert(missing.begin(), missing.end());
    std::string text = std::to_string(affected.size()) + " of the " +
                       std::to_string(framesRendered) + " frames rendered " +
                       (affected.size() == 1 ? "is" : "are") + " damaged or missing:";
    std::string sep = " ";
    if (!damaged.empty()) {
        text += sep + count(int64_t(damaged.size()), "frame decodes", "frames decode") +
                " with errors (the first is frame " + std::to_string(*damaged.begin()) + ")";
        sep = "; ";
    }
    // Missing frames before the clip runs out; those after are its cut-off end.
    const auto end = endsBefore >= 0 ? missing.lower_bound(endsBefore) : missing.end();
    // With missing {4, 10, 11} and endsBefore 10, only frame 4 is counted here; the sentence on
    // the clip's end covers the others. A count above zero also means missing.begin() can be read
    // below.
    const auto inside = int64_t(std::distance(missing.begin(), end));
    if (inside > 0) {
        text += sep + count(inside, "frame is", "frames are") + " missing (the first is " +
                (firstMissingFile.empty() ? "frame " + std::to_string(*missing.begin())
                                          : firstMissingFile) +
                "), the one before stands in";
        sep = "; ";
    }
    if (endsBefore >= 0)
        text += sep + "the clip ends before frame " + std::to_string(endsBefore) +
                " (it is truncated or its frame count is wrong), its last picture stands in for "
                "the rest";
    return text;
}
