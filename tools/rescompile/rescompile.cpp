// rescompile - builds a resource file from its text source.
//
//   rescompile SOURCE OUTPUT
//
// The source, one item a line ('#' starts a comment):
//
//   file 'TYPE' 'CRTR'                 the file's type and creator (optional)
//   resource 'STR#' 128 "Name"         a string list; its entries follow,
//       "first entry"                  one quoted text a line, at most 255
//       "second entry"                 bytes each
//   end
//   resource 'TYPE' 7 "Name"           any other type: its bytes follow as
//       00 01 FF 7f                    hex pairs, any number a line
//   end
//
// Texts take the escapes \" (quote), \\ (backslash), \n, \t and \xHH
// (any byte); they are ASCII otherwise.
//
// Errors name the source line, and no output is written when there is one.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/Resources.h"
#include "platform/TemporaryFile.h"

namespace {

struct SourceError {
    int line;
    std::string text;
};

class Line {
public:
    Line(const std::string& text, int number) : s_(text), number_(number) {}

    void skipSpace() {
        while (at_ < s_.size() && std::isspace(uint8_t(s_[at_]))) ++at_;
        if (at_ < s_.size() && s_[at_] == '#') at_ = s_.size();
    }
    bool done() {
        skipSpace();
        return at_ >= s_.size();
    }
    [[noreturn]] void error(const std::string& what) const { throw SourceError{number_, what}; }

    std::string word() {
        skipSpace();
        const size_t start = at_;
        while (at_ < s_.size() && !std::isspace(uint8_t(s_[at_]))) ++at_;
        return s_.substr(start, at_ - start);
    }

    OSType fourCC() {
        skipSpace();
        if (at_ + 6 > s_.size() || s_[at_] != '\'' || s_[at_ + 5] != '\'')
            error("expected a four-character code in single quotes, like 'STR#'");
        OSType code = 0;
        for (size_t i = 1; i <= 4; ++i) code = code << 8 | uint8_t(s_[at_ + i]);
        at_ += 6;
        return code;
    }

    int16_t number() {
        const std::string w = word();
        char* end = nullptr;
        const long v = std::strtol(w.c_str(), &end, 10);
        if (w.empty() || *end || v < -32768 || v > 32767)
            error("expected a resource number from -32768 to 32767, not \"" + w + "\"");
        return int16_t(v);
    }

    std::string quoted() {
        skipSpace();
        if (at_ >= s_.size() || s_[at_] != '"') error("expected a text in double quotes");
        std::string text;
        for (++at_; at_ < s_.size() && s_[at_] != '"'; ++at_) {
            const uint8_t c = uint8_t(s_[at_]);
            if (c >= 0x80) error("only ASCII text here; write other bytes as \\xHH");
            if (c != '\\') {
                text += char(c);
                continue;
            }
            if (++at_ >= s_.size()) break;
            switch (s_[at_]) {
                case 'n': text += '\n'; break;
                case 't': text += '\t'; break;
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case 'x': {
                    if (at_ + 2 >= s_.size() || !std::isxdigit(uint8_t(s_[at_ + 1])) ||
                        !std::isxdigit(uint8_t(s_[at_ + 2])))
                        error("\\x needs two hex digits");
                    text += char(std::stoi(s_.substr(at_ + 1, 2), nullptr, 16));
                    at_ += 2;
                    break;
                }
                default: error(std::string("unknown escape \\") + s_[at_]);
            }
        }
        if (at_ >= s_.size()) error("the text has no closing quote");
        ++at_;
        return text;
    }

    void hexBytes(std::vector<uint8_t>& out) {
        while (!done()) {
            const std::string w = word();
            if (w.size() % 2) error("hex bytes come in pairs of digits, not \"" + w + "\"");
            for (size_t i = 0; i < w.size(); i += 2) {
                if (!std::isxdigit(uint8_t(w[i])) || !std::isxdigit(uint8_t(w[i + 1])))
                    error("\"" + w + "\" is not hex");
                out.push_back(uint8_t(std::stoi(w.substr(i, 2), nullptr, 16)));
            }
        }
    }

private:
    const std::string& s_;
    int number_;
    size_t at_ = 0;
};

platform::ResourceFileContents compile(std::istream& in) {
    platform::ResourceFileContents contents;
    platform::ResourceEntry* open = nullptr;
    std::vector<std::string> entries;
    int openedAt = 0;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        Line line(text, number);
        if (line.done()) continue;
        if (open) {
            Line peek(text, number);
            if (peek.word() == "end" && peek.done()) {
                if (open->type == kStringListType) {
                    std::string why;
                    if (!platform::BuildStringList(entries, open->data, &why)) line.error(why);
                }
                open = nullptr;
            } else if (open->type == kStringListType) {
                std::string entry = line.quoted();
                if (entry.size() > 255)
                    line.error("a string list entry holds at most 255 bytes, this one has " +
                               std::to_string(entry.size()));
                entries.push_back(std::move(entry));
                if (!line.done()) line.error("one text a line");
            } else {
                line.hexBytes(open->data);
            }
            continue;
        }
        const std::string keyword = line.word();
        if (keyword == "file") {
            contents.fileType = line.fourCC();
            contents.creator = line.fourCC();
        } else if (keyword == "resource") {
            platform::ResourceEntry entry;
            entry.type = line.fourCC();
            entry.id = line.number();
            entry.name = line.quoted();
            if (entry.name.size() > 255) line.error("a resource name holds at most 255 bytes");
            for (const auto& r : contents.resources)
                if (r.type == entry.type && r.id == entry.id)
                    line.error("resource '" + platform::FourCCText(entry.type) + "' " +
                               std::to_string(entry.id) + " is defined twice");
            contents.resources.push_back(std::move(entry));
            open = &contents.resources.back();
            entries.clear();
            openedAt = number;
        } else {
            line.error("expected \"file\" or \"resource\", not \"" + keyword + "\"");
        }
        if (!line.done()) line.error("unexpected text at the end of the line");
    }
    if (open) throw SourceError{openedAt, "this resource has no \"end\""};
    return contents;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("rescompile %s\n", ZOR_VERSION);
        return 0;
    }
    if (argc != 3 || std::string(argv[1]) == "--help") {
        const bool help = argc == 2 && std::string(argv[1]) == "--help";
        std::fprintf(help ? stdout : stderr,
                     "usage: rescompile SOURCE OUTPUT\n"
                     "Builds the resource file OUTPUT from the text source SOURCE.\n"
                     "  --version   print the version\n");
        return help ? 0 : 2;
    }
    // Names may hold any bytes; a terminal gets them escaped.
    const std::string source = platform::PrintableText(argv[1], true);
    const std::string output = platform::PrintableText(argv[2], true);
    // A directory opens as a stream that reads nothing, which would compile
    // to an empty file and look like success.
    std::error_code ec;
    std::ifstream in(argv[1]);
    if (!std::filesystem::is_regular_file(argv[1], ec) || !in) {
        std::fprintf(stderr, "rescompile: cannot read %s\n", source.c_str());
        return 1;
    }
    // Writing the output over the source (the same name, a link to it, or
    // another name of the same file) would lose the text for good.
    if (std::filesystem::equivalent(argv[1], argv[2], ec)) {
        std::fprintf(
            stderr, "rescompile: the output %s is the source %s itself; name another output file\n",
            output.c_str(), source.c_str());
        return 2;
    }
    // A device or a FIFO named as the output is left as it is, never
    // replaced by a file.
    if (std::string why; !platform::CheckReplaceable(argv[2], &why)) {
        std::fprintf(stderr, "rescompile: cannot write %s: %s\n", argv[2], why.c_str());
        return 5;
    }
    // Under a file size limit (ulimit -f) the write past it would end the
    // process and leave the temporary file; ignored, the write fails with
    // EFBIG and the writer says so and removes it.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        const auto contents = compile(in);
        std::vector<uint8_t> bytes;
        std::string why;
        if (!platform::SerializeResourceFile(contents, bytes, &why) ||
            !platform::WriteFileAtomically(argv[2], bytes, &why)) {
            std::fprintf(stderr, "rescompile: %s: %s\n", output.c_str(),
                         platform::PrintableText(why, true).c_str());
            return 1;
        }
    } catch (const SourceError& e) {
        // The source may be any bytes at all: what is echoed of it is escaped.
        std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), e.line,
                     platform::PrintableText(e.text).c_str());
        return 1;
    }
    return 0;
}
