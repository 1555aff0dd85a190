// options.h - hyhost's command-line options, one table per subcommand.
//
// Each option is a row: its name, whether it takes a value, and its help
// text. Parsing, --help and the error for an unknown option come from that
// one table, so a subcommand only reads the values it asked for.
#ifndef HYHOST_OPTIONS_H
#define HYHOST_OPTIONS_H

#include <map>
#include <optional>
#include <string>
#include <vector>

struct OptionSpec {
    const char* name;       // without the leading "--"; "o" is also "-o"
    const char* valueName;  // nil for a flag
    const char* help;
};

struct CommandSpec {
    const char* name;
    const char* usage;  // after "hyhost NAME "
    const char* summary;
    std::vector<OptionSpec> options;
};

class ParsedOptions {
public:
    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    std::string Get(const std::string& name, const std::string& fallback = "") const;
    const std::vector<std::string>& Positional() const { return positional_; }

    // Typed values; on a malformed value they set error and give nothing.
    std::optional<long long> Integer(const std::string& name, long long fallback, long long min,
                                     long long max, std::string& error) const;
    // "WxH", each 16 to 4096; nothing when the option is absent.
    std::optional<std::pair<int, int>> Size(const std::string& name, std::string& error) const;

private:
    friend bool ParseOptions(const CommandSpec&, int, char**, ParsedOptions&, std::string&);
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

// argv[0] is the subcommand's name. False with a message in error.
bool ParseOptions(const CommandSpec& spec, int argc, char** argv, ParsedOptions& out,
                  std::string& error);
void PrintHelp(const CommandSpec& spec);
// Prints "hyhost NAME: message" and a hint to --help; returns kExitUsage.
int UsageError(const CommandSpec& spec, const std::string& message);

// The usual start of a subcommand: parses argv by spec, answers --help,
// allows at most maxPositional arguments and, with needsOutput, wants -o.
// Gives the exit status when the command is done already (help shown or a
// bad command line), nothing when it is to go on.
std::optional<int> ParseCommandLine(const CommandSpec& spec, int argc, char** argv,
                                    ParsedOptions& out, size_t maxPositional, bool needsOutput);

// The options every command that loads the plug-in shares.
extern const OptionSpec kBundleOption;
extern const OptionSpec kHelpOption;

#endif
