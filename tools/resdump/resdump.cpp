// resdump - lists what a resource file holds.
//
//   resdump [--brief] FILE
//
// One line per resource (type, number, name, size), then its contents:
// the entries of a string list, or a hex view of anything else. --brief
// leaves the contents out.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Resources.h"

namespace {

// Puts a backslash before each quote and backslash, so a quote inside a name can be told from the
// one that ends it: a"b goes on to PrintableText as a\"b. The outer quotes are added last and so
// stay bare.
std::string quote(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return "\"" + platform::PrintableText(out) + "\"";
}

// Prints 16 bytes a row behind the row's offset in hex. Empty data has no row and prints nothing.
void hexView(const std::vector<uint8_t>& data) {
    for (size_t row = 0; row < data.size(); row += 16) {
        std::printf("    %06zx ", row);
        std::string text;
        // Runs over all 16 columns even past the end of the data, so the text column of a short
        // last row lines up. With 20 bytes the second row prints 4 bytes and then 12 blanks of
        // three spaces each.
        for (size_t i = row; i < row + 16; ++i) {
            if (i < data.size()) {
                std::printf(" %02x", data[i]);
                // Only 0x20 to 0x7E are shown as they are. Control bytes and bytes from 0x7F up
                // become dots, which keeps them from reaching the terminal.
                text += data[i] >= 0x20 && data[i] < 0x7F ? char(data[i]) : '.';
            } else {
                std::printf("   ");
            }
        }
        std::printf("  %s\n", text.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool brief = false;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--brief") {
            brief = true;
        } else if (arg == "--version") {
            std::printf("resdump %s\n", ZOR_VERSION);
            return 0;
        } else if (arg == "--help") {
            std::printf(
                "usage: resdump [--brief] FILE\n"
                "Lists the resources of FILE: type, number, name, size, and the\n"
                "entries of string lists or a hex view of other data.\n"
                "  --brief     leave the contents out\n"
                "  --version   print the version\n");
            return 0;
        } else if (file.empty()) {
            file = arg;
        } else {
            file.clear();
            break;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: resdump [--brief] FILE\n");
        return 2;
    }
    // The name may hold any bytes; a terminal gets them escaped.
    const std::string shown = platform::PrintableText(file, true);
    // A directory or a device would make the read below throw or never end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        std::fprintf(stderr, "resdump: %s: %s\n", shown.c_str(),
                     std::filesystem::exists(file, ec) ? "not a regular file" : "no such file");
        return 1;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "resdump: cannot read %s\n", shown.c_str());
        return 1;
    }
    // The header says whether this is a resource file, and of what size,
    // before the rest of a file that may be anything, and huge, is read.
    const uint64_t size = std::filesystem::file_size(file, ec);
    std::vector<uint8_t> bytes(platform::kResourceHeaderSize);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    std::string why;
    if (ec || !platform::CheckResourceFileHeader(bytes.data(), bytes.size(), size, &why)) {
        std::fprintf(stderr, "resdump: %s: %s\n", shown.c_str(),
                     ec ? ec.message().c_str() : why.c_str());
        return 1;
    }
    if (size > platform::kMaxResourceFileSize) {
        std::fprintf(stderr, "resdump: %s: %llu bytes; a resource file is at most %zu MiB\n",
                     shown.c_str(), static_cast<unsigned long long>(size),
                     platform::kMaxResourceFileSize >> 20);
        return 1;
    }
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data()) + platform::kResourceHeaderSize,
            std::streamsize(size - platform::kResourceHeaderSize));
    if (!in) {
        std::fprintf(stderr, "resdump: cannot read %s\n", shown.c_str());
        return 1;
    }
    platform::ResourceFileContents contents;
    if (!platform::ParseResourceFile(bytes.data(), bytes.size(), contents, &why)) {
        std::fprintf(stderr, "resdump: %s: %s\n", shown.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s: type '%s', creator '%s', %zu resource%s\n", shown.c_str(),
                platform::FourCCText(contents.fileType).c_str(),
                platform::FourCCText(contents.creator).c_str(), contents.resources.size(),
                contents.resources.size() == 1 ? "" : "s");
    for (const auto& r : contents.resources) {
        std::printf("'%s' %d %s %zu bytes\n", platform::FourCCText(r.type).c_str(), r.id,
                    quote(r.name).c_str(), r.data.size());
        if (brief) continue;
        if (r.type == kStringListType) {
            const auto entries = platform::ParseStringList(r.data.data(), r.data.size());
            for (size_t i = 0; i < entries.size(); ++i)
                std::printf("  %zu: %s\n", i + 1, quote(entries[i]).c_str());
        } else {
            hexView(r.data);
        }
    }
    return 0;
}
