// image_sequence.cpp - parsing the pattern, listing its folder, reading files.
#include "image_sequence.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A single image larger than this is no frame of a sequence.
constexpr std::uintmax_t kMaxImageBytes = std::uintmax_t(1) << 30;

// For "in_%04d.png" the prefix is "in_", digits is 4 and the suffix is ".png"; digits stays 0 for
// a plain "%d".
struct Pattern {
    std::string prefix, suffix;
    int digits = 0;
};

// The file name's one conversion ("%d", "%0Nd"), with "%%" as a percent
// sign around it; false when there is none, or more than one.
bool parseName(const std::string& name, Pattern& out) {
    // Literal characters go to the prefix until the conversion is met, then to the suffix.
    std::string* side = &out.prefix;
    bool found = false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            *side += name[i];
            continue;
        }
        if (i + 1 < name.size() && name[i + 1] == '%') {
            *side += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        int digits = 0;
        if (j < name.size() && name[j] == '0') {
            ++j;
            // Stopping once digits reaches 100 keeps the sum from overflowing: "%0123456d" stops
            // at 123, and the "4" that follows is then refused as not being a "d".
            while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) &&
                   digits < 100)
                digits = digits * 10 + (name[j++] - '0');
            if (digits == 0) return false;
        }
        // Refuses a "%" that ends the name, any other conversion such as "%4d" or "%s", and a
        // second "%d".
        if (j >= name.size() || name[j] != 'd' || found) return false;
        found = true;
        out.digits = digits;
        side = &out.suffix;
        i = j;
    }
    // Numbers of up to 18 digits fit an int64_t; Scan holds the names it reads to the same limit.
    return found && out.digits <= 18;
}

}  // namespace

bool ImageSequence::IsPattern(const std::string& path) {
    Pattern p;
    return parseName(fs::path(path).filename().string(), p);
}

// The padding is a minimum width, so with 4 digits 7 gives "0007" and 12345 stays "12345"; a width
// of 0 pads nothing.
std::string ImageSequence::nameOf(int64_t number) const {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%0*lld", digits_, static_cast<long long>(number));
    return prefix_ + digits + suffix_;
}

// Frames count from 0 at the lowest number found: if that is 5, frame 2 is number 7. Needs a Scan
// that succeeded, since an empty set has no first number, and does not look whether the file is
// there.
std::string ImageSequence::PathOf(int64_t frame) const {
    return folder_ + nameOf(*numbers_.begin() + frame);
}

bool ImageSequence::Scan(const std::string& pattern, std::string& error) {
    const fs::path path(pattern);
    Pattern p;
    if (!parseName(path.filename().string(), p)) {
        error =
            "the image sequence " + pattern + " needs one number in its file name, as in_%04d.png";
        return false;
    }
    prefix_ = p.prefix;
    suffix_ = p.suffix;
    digits_ = p.digits;
    folder_ = path.has_parent_path() ? path.parent_path().string() + "/" : "";
    numbers_.clear();
    std::error_code ec;
    // An empty path cannot be listed, so "." stands in for it here, while folder_ stays empty and
    // PathOf gives bare names.
    const fs::path dir = folder_.empty() ? fs::path(".") : fs::path(folder_);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must be left between prefix and suffix, which also keeps the two
        // from overlapping in a short name and the subtractions below from wrapping.
        if (name.size() <= prefix_.size() + suffix_.size() ||
            name.compare(0, prefix_.size(), prefix_) != 0 ||
            name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) != 0)
            continue;
        const std::string middle =
            name.substr(prefix_.size(), name.size() - prefix_.size() - suffix_.size());
        // Only digits, and few enough that stoll cannot throw.
        if (middle.size() > 18 || middle.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int64_t number = std::stoll(middle);
        // The number written back must give the same name ("7" is no frame of %04d).
        if (nameOf(number) == name && it->is_regular_file(ec)) numbers_.insert(number);
    }
    // A listing that breaks off halfway fails the scan, rather than passing for a shorter
    // sequence.
    if (ec) {
        error = "cannot list the folder of " + pattern + ": " + ec.message();
        return false;
    }
    if (numbers_.empty()) {
        error = "no such clip: no file matches the image sequence " + pattern;
        return false;
    }
    return true;
}

int64_t ImageSequence::SizeOf(int64_t frame, std::string& error) const {
    const std::string file = PathOf(frame);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // A number missing from the sequence ends here too, as a file that cannot be read.
    if (ec || size > kMaxImageBytes) {
        error =
            ec ? "cannot read " + file + ": " + ec.message() : file + " is too large for an image";
        return -1;
    }
    return int64_t(size);
}

bool ImageSequence::Read(int64_t frame, uint8_t* data, size_t size, std::string& error) const {
    const std::string file = PathOf(frame);
    std::ifstream in(file, std::ios::binary);
    // A file that did not open, or that holds fewer than size bytes, fails the read; bytes beyond
    // size are left unread. The caller's buffer must have room for size bytes.
    if (!in.read(reinterpret_cast<char*>(data), std::streamsize(size))) {
        error = "cannot read " + file;
        return false;
    }
    return true;
}
