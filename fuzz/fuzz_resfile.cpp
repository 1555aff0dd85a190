// The resource file reader on arbitrary bytes: it must refuse or accept
// without reading outside the buffer, and whatever it accepts must write
// back to bytes that read as the same contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Resources.h"

namespace {

bool Same(const platform::ResourceFileContents& a, const platform::ResourceFileContents& b) {
    if (a.fileType != b.fileType || a.creator != b.creator ||
        a.resources.size() != b.resources.size())
        return false;
    for (size_t i = 0; i < a.resources.size(); ++i) {
        const auto &x = a.resources[i], &y = b.resources[i];
        if (x.type != y.type || x.id != y.id || x.attributes != y.attributes || x.name != y.name ||
            x.data != y.data)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ResourceFileContents contents;
    if (!platform::ParseResourceFile(data, size, contents)) return 0;
    for (const auto& r : contents.resources)
        (void)platform::ParseStringList(r.data.data(), r.data.size());
    std::vector<uint8_t> written;
    if (!platform::SerializeResourceFile(contents, written)) std::abort();
    platform::ResourceFileContents again;
    if (!platform::ParseResourceFile(written.data(), written.size(), again) ||
        !Same(contents, again))
        std::abort();
    return 0;
}
