// Save2Config on arbitrary bytes of any length: it must refuse what is not
// this build's record and never read past the block; what it accepts must
// come back byte for byte through Config2Save, apart from the marker text,
// which is not examined on the way in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effect/DataHandling.h"
#include "platform/Memory.h"
#include "prefs/prefsloader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Handle h = NewHandle(Size(size));
    if (!h) return 0;
    if (size) std::memcpy(*h, data, size);
    pluginDataRec config{};
    ResetConfig(&config, true);
    if (Save2Config(&config, h)) {
        Handle out = NewHandleClear(Size(cConfigSaveSize));
        if (!Config2Save(&config, out)) std::abort();
        if (std::memcmp(*out, data, offsetof(configSaveRec, miscString)) != 0) std::abort();
        DisposeHandle(out);
    }
    DisposeHandle(h);
    return 0;
}
