// printable.cpp - text from files and scripts made safe to show on a
// terminal: the platform's escaper, keeping UTF-8 (the texts are UTF-8 and
// people read them).
#include "ToolkitImpl.h"
#include "platform/Resources.h"

namespace toolkit {

std::string Printable(const std::string& s) { return platform::PrintableText(s, true); }

}  // namespace toolkit
