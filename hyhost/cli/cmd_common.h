// cmd_common.h - what the subcommands that render share: the options of
// the host's settings, the plug-in's bundle and the input clip.
#ifndef HYHOST_CMD_COMMON_H
#define HYHOST_CMD_COMMON_H

#include <memory>
#include <string>
#include <vector>

#include "HYPlugin.h"
#include "contract_check.h"
#include "frame_source.h"
#include "options.h"
#include "render_driver.h"

// Rows for --start, --frames, --fade-in, --fade-out, --proxy, --size,
// --sliders, --allow-damaged, --allow-protocols, --bundle, --trace, --debug.
std::vector<OptionSpec> HostOptionRows();

// Reads those options into settings; false with a message.
bool ReadHostSettings(const ParsedOptions& options, HostSettings& settings, std::string& error);

// --allow-protocols LIST, which every command that opens a clip takes: the
// refusal of a playlist or URL names it.
extern const OptionSpec kAllowProtocolsOption;
bool ReadAllowedProtocols(const ParsedOptions& options, InputOptions& input, std::string& error);

// The plug-in's entry from --bundle or the default; prints why not and
// gives nil, with the exit status in status.
HYPluginEntryProc LoadEntryOrComplain(const ParsedOptions& options, int& status);

// The clip named by the first positional argument, or the default clip.
// Prints why not and gives nil, with the exit status in status.
std::unique_ptr<FrameSource> OpenInputOrComplain(const std::string& input,
                                                 const InputOptions& options, int& status);
// A factory for a second reader of the same clip.
std::function<std::unique_ptr<FrameSource>()> Reopener(const std::string& input,
                                                       const InputOptions& options = {});

// Prints what the plug-in broke since the check began ("after" names the
// work); false when it broke anything. With --debug the blocks are listed.
bool ContractKept(const ContractCheck& check, const std::string& after, bool debug);

// Opens --trace FILE ("-" for standard error); nil and a message on failure.
// The trace may not be one of the command's outputs.
bool OpenTrace(const ParsedOptions& options, FILE*& trace,
               const std::vector<std::string>& outputs = {});
// Whether an image sequence's file names (names, of the pattern output) can
// be made and held by the file system; false with a message.
bool OutputNamesFit(const std::string& output, const std::vector<std::string>& names,
                    int64_t frames, std::string& error);

// Flushes the trace and says whether every line reached it; a message when
// not. Closes it unless it is standard error.
bool TraceWritten(FILE*& trace);

// Outside text (names, option values, the libraries' messages) as it may
// reach a terminal: its control bytes escaped, UTF-8 kept.
std::string Shown(const std::string& text);
// Whether a message from below says that memory (or a thread) could not be had.
bool IsOutOfMemory(const std::string& message);
// Prints "hyhost: message", escaped, and gives status, or kExitOutOfMemory
// when the message is one of running out of memory.
int Fail(const std::string& message, int status);

// Ends the process with status once a command's work is done and its files
// are closed: what is left is handing memory, threads and libraries back,
// which the system does at once, while unwinding them one by one takes a
// render tens of milliseconds. Standard output and error are flushed first.
// A sanitizer build returns instead and goes the long way, so that leaks
// are still found.
void ExitAtOnce(int status);

#endif
