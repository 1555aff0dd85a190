// input_access.cpp - the clip's URL, the protocol whitelist and the guard
// on every file a demuxer opens.
#include "input_access.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string protocolOf(const std::string& url) {
    const char* name = avio_find_protocol_name(url.c_str());
    return name ? name : "";
}

// Demuxers that open further files or streams without the guard seeing
// them: only the protocol whitelist stands in their way, so they are read
// only when the user allowed what they need.
struct UncheckedFormat {
    const char* name;
    const char* what;
    const char* needs;  // the protocol their further files go through
};
// The names are compared whole with the probed demuxer's name in OpenFormat.
constexpr UncheckedFormat kUncheckedFormats[] = {
    {"concat", "a list of files to join", "file"},
    {"sdp", "a session description, which streams from the network", "rtp"},
    {"rtsp", "a stream from the network", "rtsp"},
    {"sap", "a stream from the network", "udp"},
};

}  // namespace

// Looks only at what the user listed: "file" is not implied here, though whitelist() always has
// it. That difference is what lets the clip itself be read while a further local file it names is
// refused.
bool InputGuard::allows(const std::string& protocol) const {
    return std::find(options_.protocols.begin(), options_.protocols.end(), protocol) !=
           options_.protocols.end();
}

// FFmpeg's comma-separated form, with "file" first because a local clip is opened through it:
// http, file and tcp give "file,http,tcp".
std::string InputGuard::whitelist() const {
    std::string list = "file";
    for (const std::string& p : options_.protocols)
        if (p != "file") list += "," + p;
    return list;
}

std::string InputGuard::allowHint(const std::string& protocol) const {
    return "hyhost reads only the file it is given (allow it with --allow-protocols " + protocol +
           ")";
}

bool InputGuard::NamesProtocol(const std::string& path) {
    const std::string protocol = protocolOf(path);
    return !protocol.empty() && protocol != "file";
}

// Looks on the disk before reading the path as a URL, so an existing file named like one is still
// taken as a file. Sets url_ only on success, and has to come before OpenFormat, which opens that
// URL.
bool InputGuard::Resolve(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        // A FIFO, socket or device is no file to seek in, and opening a FIFO
        // with no writer would wait for one without end.
        const auto type = std::filesystem::status(path, ec).type();
        if (type == std::filesystem::file_type::fifo ||
            type == std::filesystem::file_type::socket ||
            type == std::filesystem::file_type::character) {
            error = "the clip " + path + " is not a file but a " +
                    (type == std::filesystem::file_type::fifo     ? "FIFO"
                     : type == std::filesystem::file_type::socket ? "socket"
                                                                  : "device") +
                    "; hyhost reads clips from files";
            return false;
        }
        // A local file is a plain file, even when its name looks like a URL.
        url_ = "file:" + path;
        return true;
    }
    const std::string protocol = protocolOf(path);
    // Nothing exists under this path, so a plain name is a missing clip. An explicit "file:" URL
    // goes on, and if its file is missing OpenFormat reports it.
    if (protocol.empty() || (protocol == "file" && path.rfind("file:", 0) != 0)) {
        error = "no such clip: " + path;
        return false;
    }
    if (protocol != "file" && !allows(protocol)) {
        error = "the clip " + path + " would be read through the '" + protocol +
                "' protocol, which is refused; " + allowHint(protocol);
        return false;
    }
    url_ = path;
    return true;
}

// FFmpeg calls this for the clip itself and for each further file a demuxer opens through the
// context; opaque is the InputGuard that OpenFormat put there.
int InputGuard::ioOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                       AVDictionary** options) {
    auto* guard = static_cast<InputGuard*>(s->opaque);
    const std::string target = url ? url : "";
    // The clip's own URL passes without the check, since Resolve has already decided on it. The
    // strings must match exactly: the same file spelt otherwise counts as another file.
    if (guard && target != guard->url_) {
        const std::string protocol = protocolOf(target);
        if (protocol.empty() || !guard->allows(protocol)) {
            // The first refusal is kept, so further attempts by the demuxer do not replace the
            // message.
            if (guard->refusal_.empty()) {
                const std::string shown =
                    protocol.empty() ? "an unknown protocol" : "the '" + protocol + "' protocol";
                guard->refusal_ = "the clip " + guard->clipName_ + " names another file, " +
                                  target + ", to be read through " + shown +
                                  ", which is refused; " +
                                  guard->allowHint(protocol.empty() ? "NAME" : protocol);
            }
            return AVERROR(EPERM);
        }
    }
    // What FFmpeg's own opener does: the context's whitelist holds here too.
    AVDictionary* local = nullptr;
    // The caller's dictionary is used when there is one and stays the caller's to free; local is
    // only for calls without one, and freeing it while null does nothing.
    AVDictionary** dict = options ? options : &local;
    if (s->protocol_whitelist) av_dict_set(dict, "protocol_whitelist", s->protocol_whitelist, 0);
    const int r = avio_open2(pb, target.c_str(), flags, &s->interrupt_callback, dict);
    av_dict_free(&local);
    return r;
}

// Opens the URL twice: first only to probe the format, then with the demuxer that was found. The
// format has to be known before a demuxer runs, because reading the header may already open
// further files.
bool InputGuard::OpenFormat(FormatHandle& opened, std::string& error) {
    opened.reset();
    const std::string list = whitelist();
    AVDictionary* dict = nullptr;
    av_dict_set(&dict, "protocol_whitelist", list.c_str(), 0);
    AVIOContext* probe = nullptr;
    int r = avio_open2(&probe, url_.c_str(), AVIO_FLAG_READ, nullptr, &dict);
    // Frees what avio_open2 left in the dictionary and sets it to null, ready to be filled again
    // for the second opening.
    av_dict_free(&dict);
    if (r == AVERROR(ENOENT)) {
        error = "no such clip: " + clipName_;
        return false;
    }
    const AVInputFormat* found = nullptr;
    if (r >= 0) r = av_probe_input_buffer2(probe, &found, url_.c_str(), nullptr, 0, 0);
    avio_closep(&probe);
    // A probe can end without an error code and without a format; that is reported as invalid
    // data.
    if (r < 0 || !found) {
        error =
            "cannot read the clip " + clipName_ + ": " + avError(r < 0 ? r : AVERROR_INVALIDDATA);
        return false;
    }
    // A "concat" list, for instance, gets past this only when the user listed "file" among the
    // protocols.
    for (const UncheckedFormat& u : kUncheckedFormats) {
        if (std::string(found->name) != u.name || allows(u.needs)) continue;
        error = "the clip " + clipName_ + " is not a clip but " + u.what + " (" + u.name +
                "), whose files would be read through the '" + u.needs +
                "' protocol, which is refused; " + allowHint(u.needs);
        return false;
    }

    // Allocated here rather than by avformat_open_input, so that the guard is in place before the
    // first file is opened.
    AVFormatContext* format = avformat_alloc_context();
    if (!format) {
        error = "out of memory opening " + clipName_;
        return false;
    }
    // The context keeps a bare pointer to this guard and may open files later while reading, so
    // the guard must outlive the opened format and stay at the same address.
    format->opaque = this;
    format->io_open = &InputGuard::ioOpen;
    // This becomes the context's own protocol_whitelist, which ioOpen hands on to each file it
    // opens.
    av_dict_set(&dict, "protocol_whitelist", list.c_str(), 0);
    r = avformat_open_input(&format, url_.c_str(), found, &dict);  // frees format on failure
    av_dict_free(&dict);
    if (r < 0) {
        // A refusal explains more than the error code the demuxer passes back, so it goes first.
        error =
            !refusal_.empty() ? refusal_ : "cannot read the clip " + clipName_ + ": " + avError(r);
        return false;
    }
    opened.reset(format);
    return true;
}

// Names come out in the order given, without repeats. When a name is unknown, protocols still
// holds those accepted before it.
bool ParseProtocolList(const std::string& text, std::vector<std::string>& protocols,
                       std::string& error) {
    protocols.clear();
    size_t at = 0;
    // The end of the text counts as a last comma, after which at is size + 1 and the loop ends.
    // Empty names are skipped: "http,,tcp" gives http and tcp.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        const std::string name = text.substr(at, comma - at);
        at = comma + 1;
        if (name.empty()) continue;
        bool known = false;
        // A fresh state starts the enumeration over for each name; the 0 asks for input protocols.
        void* state = nullptr;
        while (const char* p = avio_enum_protocols(&state, 0)) known = known || name == p;
        if (!known) {
            error = "--allow-protocols: FFmpeg has no input protocol '" + name + "'";
            return false;
        }
        if (std::find(protocols.begin(), protocols.end(), name) == protocols.end())
            protocols.push_back(name);
    }
    // Reached with an empty text or one of commas only.
    if (protocols.empty()) {
        error = "--allow-protocols wants a list of protocols, such as file or http,tcp";
        return false;
    }
    return true;
}
