// contract_check.cpp - what the plug-in left behind, in words.
#include "contract_check.h"

#include <cstdio>

// Compares the blocks live in the session with a copy of those live at construction, and words the
// differences as sentences. It must therefore be made before the work it judges, and the session
// must outlive it, being held by reference. Only blocks have such a baseline: held frames and the
// bad-release counts are taken in full.
ContractCheck::ContractCheck(const HostSession& session)
    : session_(session), before_(session.LiveBlocks()) {}

std::vector<std::string> ContractCheck::Breaches(const std::string& after, bool listBlocks) const {
    std::vector<std::string> lines;
    if (session_.FramesHeld() > 0)
        lines.push_back("the plug-in kept " + std::to_string(session_.FramesHeld()) +
                        " frame(s) without releasing them after " + after);
    std::vector<std::string> blockLines;
    Size bytes = 0;
    for (const auto& [block, size] : session_.LiveBlocks()) {
        if (before_.count(block)) continue;
        bytes += size;
        char line[96];
        std::snprintf(line, sizeof line, "  block of %d bytes at %p never freed", int(size),
                      static_cast<void*>(block));
        blockLines.push_back(line);
    }
    // Two new blocks of 16 and 32 bytes give "2 block(s) (48 bytes)", with or without the list.
    if (!blockLines.empty()) {
        lines.push_back("the plug-in left " + std::to_string(blockLines.size()) + " block(s) (" +
                        std::to_string(bytes) + " bytes) unfreed after " + after);
        if (listBlocks) lines.insert(lines.end(), blockLines.begin(), blockLines.end());
    }
    // Either count alone brings the line, so the other may read 0.
    if (session_.BadReleases() || session_.BadDisposals())
        lines.push_back("the plug-in released " + std::to_string(session_.BadReleases()) +
                        " frame(s) and freed " + std::to_string(session_.BadDisposals()) +
                        " block(s) it never got");
    return lines;
}
