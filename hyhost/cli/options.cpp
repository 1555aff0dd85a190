// options.cpp - parsing hyhost's command lines from the option tables.
#include "options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "platform/Resources.h"

// Turns a subcommand's argv into named values and positional arguments, guided by the option table
// in its CommandSpec. ParseCommandLine is the way in for a subcommand: it runs ParseOptions,
// answers help and checks what is required, ending in PrintHelp or UsageError when there is
// nothing to go on with. Values are stored as plain text; Integer and Size check them only when
// the command asks, so a malformed number surfaces after parsing has succeeded.
const OptionSpec kBundleOption{
    "bundle", "PATH",
    "the plug-in bundle (default: Zorvane.bundle beside hyhost or in ../lib/zorvane)"};
const OptionSpec kHelpOption{"help", nullptr, "show this help"};

namespace {

// Names must match in full; a shortened one gives nullptr, which the caller reports as an unknown
// option.
const OptionSpec* findOption(const CommandSpec& spec, const std::string& name) {
    for (const OptionSpec& o : spec.options)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

// A flag that was given is stored with an empty value, so Get returns "" for it and not the
// fallback; Has is the way to test flags.
std::string ParsedOptions::Get(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

// An absent option gives the fallback without a range check, so an empty result here always means
// a bad value, with error set.
std::optional<long long> ParsedOptions::Integer(const std::string& name, long long fallback,
                                                long long min, long long max,
                                                std::string& error) const {
    if (!Has(name)) return fallback;
    const std::string text = Get(name);
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse
    // a good number. A stop before the end of the text, as in "12x", is caught by *end.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < min || value > max) {
        error = "--" + name + " wants a whole number from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not '" + text + "'";
        return std::nullopt;
    }
    return value;
}

namespace {

// A decimal number of at most nine digits, read whole before its range is
// checked, so that no number wraps on its way in: 4294967312 is refused.
bool readDimension(const std::string& text, int& value) {
    // Nine digits reach 999999999 at most, which fits an int, so stoi cannot throw. Signs and
    // spaces are refused as well.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return value >= 16 && value <= 4096;
}

}  // namespace

// Gives nothing both for an absent option and for a malformed one; only the latter sets error, so
// a caller has to look at error to tell them apart.
std::optional<std::pair<int, int>> ParsedOptions::Size(const std::string& name,
                                                       std::string& error) const {
    if (!Has(name)) return std::nullopt;
    const std::string text = Get(name);
    // Splits at the first x: "640x480" gives "640" and "480", while "16x16x16" leaves "16x16" as
    // the height, which readDimension refuses.
    const size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !readDimension(text.substr(0, x), w) ||
        !readDimension(text.substr(x + 1), h)) {
        error = "--" + name + " wants WIDTHxHEIGHT, each from 16 to 4096, not '" + text + "'";
        return std::nullopt;
    }
    return std::make_pair(w, h);
}

// Stops at the first mistake, and out then keeps whatever was read before it.
bool ParseOptions(const CommandSpec& spec, int argc, char** argv, ParsedOptions& out,
                  std::string& error) {
    bool onlyPositional = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty argument count as positional, and so does everything after "--",
        // even when it starts with a dash.
        if (onlyPositional || arg == "-" || arg.empty() || arg[0] != '-') {
            out.positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name, value;
        bool hasValue = false;
        if (arg == "-h") {
            name = "help";
        } else if (arg.rfind("--", 0) == 0) {
            name = arg.substr(2);
            // Only the first = separates, so "--settings=a=b" gives the value "a=b".
            const size_t eq = name.find('=');
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                hasValue = true;
            }
        } else {
            name = arg.substr(1);  // short form: -o
            // Short options are neither bundled nor joined to their value: "-oFILE" is refused,
            // "-o FILE" is accepted.
            if (name.size() != 1) {
                error = "unknown option '" + arg + "'";
                return false;
            }
        }
        const OptionSpec* option = findOption(spec, name);
        if (!option) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (option->valueName && !hasValue) {
            if (i + 1 >= argc) {
                error = "option '" + arg + "' needs a value (" + option->valueName + ")";
                return false;
            }
            // The next argument is taken whatever it looks like, so in "-o --help" the output is
            // named "--help".
            value = argv[++i];
        } else if (!option->valueName && hasValue) {
            error = "option '--" + name + "' takes no value";
            return false;
        }
        // When an option is repeated, the last value wins.
        out.values_[name] = value;
    }
    return true;
}

void PrintHelp(const CommandSpec& spec) {
    std::printf("usage: hyhost %s %s\n\n%s\n\noptions:\n", spec.name, spec.usage, spec.summary);
    for (const OptionSpec& o : spec.options) {
        std::string left =
            std::strlen(o.name) == 1 ? std::string("-") + o.name : std::string("--") + o.name;
        if (o.valueName) left += std::string(" ") + o.valueName;
        // Two spaces at least between an option and its text, which is where
        // readers of help (help2man too) see the text begin.
        std::printf(left.size() < 22 ? "  %-22s %s\n" : "  %s  %s\n", left.c_str(), o.help);
    }
}

int UsageError(const CommandSpec& spec, const std::string& message) {
    // The message quotes the command line, which may hold any bytes.
    std::fprintf(stderr, "hyhost %s: %s\n(see 'hyhost %s --help')\n", spec.name,
                 platform::PrintableText(message, true).c_str(), spec.name);
    return kExitUsage;
}

std::optional<int> ParseCommandLine(const CommandSpec& spec, int argc, char** argv,
                                    ParsedOptions& out, size_t maxPositional, bool needsOutput) {
    std::string error;
    if (!ParseOptions(spec, argc, argv, out, error)) return UsageError(spec, error);
    // Help comes before the checks below, so it works without an input or -o; a parsing error,
    // however, is reported ahead of it.
    if (out.Has("help")) {
        PrintHelp(spec);
        return kExitOK;
    }
    if (out.Positional().size() > maxPositional)
        return UsageError(spec, maxPositional ? "one INPUT at most" : "no arguments are taken");
    // An output given as an empty string is treated like a missing one.
    if (needsOutput && out.Get("o").empty()) return UsageError(spec, "-o OUTPUT is needed");
    return std::nullopt;
}
