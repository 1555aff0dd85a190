// toolkit_options.h - the options of the commands that open the toolkit's
// windows (configure, gallery): one set of rows and one rule for both, so
// real windows are the default wherever a display is set.
#ifndef HYHOST_TOOLKIT_OPTIONS_H
#define HYHOST_TOOLKIT_OPTIONS_H

#include <optional>
#include <vector>

#include "options.h"
#include "platform/Backend.h"

// Rows for --ui, --script and --screenshots.
std::vector<OptionSpec> ToolkitOptionRows();

// Reads them into backend: the script must be readable, the screenshots'
// folder is made. An exit status (with the message printed) when the
// command line cannot work.
std::optional<int> ReadToolkitOptions(const CommandSpec& spec, const ParsedOptions& options,
                                      ToolkitBackendOptions& backend);

#endif
