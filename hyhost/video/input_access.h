// input_access.h - what FFmpeg may open on a clip's behalf. A clip is the
// file it names: a local path is opened as a plain file whatever characters
// it holds ("sub:dir/x.mp4" too), and nothing else is opened for it unless
// the user allowed the protocol (--allow-protocols). Every further file a
// demuxer opens (a playlist's segments, a movie's references) passes the
// guard, which refuses it and says why; formats that open further files
// without passing it (concatenation lists, session descriptions) are
// refused outright unless the user allowed what they need.
#ifndef HYHOST_INPUT_ACCESS_H
#define HYHOST_INPUT_ACCESS_H

#include <string>

#include "av_handles.h"
#include "frame_source.h"

extern "C" {
#include <libavformat/avformat.h>
}

class InputGuard {
public:
    InputGuard(const InputOptions& options, std::string clipName)
        : options_(options), clipName_(std::move(clipName)) {}

    // The URL FFmpeg is to open for path; false with a message when it is
    // no file and names a protocol the user did not allow.
    bool Resolve(const std::string& path, std::string& error);
    const std::string& Url() const { return url_; }
    // True when path starts with a protocol other than the plain file's.
    static bool NamesProtocol(const std::string& path);

    // Opens the clip: probes its format, refuses one that would reach
    // further files unchecked, and opens it with the guard in place.
    // On failure format is null and error says why.
    bool OpenFormat(FormatHandle& format, std::string& error);

    // The guard's refusal, when a demuxer tried to open something it may
    // not ("" when none did).
    const std::string& Refusal() const { return refusal_; }

private:
    static int ioOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                      AVDictionary** options);
    bool allows(const std::string& protocol) const;
    std::string whitelist() const;
    std::string allowHint(const std::string& protocol) const;

    InputOptions options_;
    std::string clipName_;
    std::string url_;
    std::string refusal_;
};

// Checks a --allow-protocols list against the protocols FFmpeg has; false
// with a message naming the unknown one.
bool ParseProtocolList(const std::string& text, std::vector<std::string>& protocols,
                       std::string& error);

#endif
