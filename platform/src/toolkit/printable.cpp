// printable.cpp - text from files and scripts made safe to show on a
// terminal.
#include <cstdio>

#include "ToolkitImpl.h"

namespace toolkit {

std::string Printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    char hex[5];
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 && b >= 0xC2 ? 2 : (b & 0xF0) == 0xE0 ? 3
                 : (b & 0xF8) == 0xF0 && b <= 0xF4 ? 4 : 0;
        for (size_t k = 1; k < n; ++k)
            if (i + k >= s.size() || (uint8_t(s[i + k]) & 0xC0) != 0x80) n = 0;
        if (n == 3) {
            const uint8_t b1 = uint8_t(s[i + 1]);
            if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0)) n = 0;  // overlong, surrogate
        }
        if (n == 4) {
            const uint8_t b1 = uint8_t(s[i + 1]);
            if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) n = 0;
        }
        // C0 and C1 control characters and DEL drive terminals too.
        const bool control = (n == 1 && (b < 0x20 || b == 0x7F)) || (n == 2 && b == 0xC2 && uint8_t(s[i + 1]) < 0xA0);
        if (n == 0 || control) {
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
            ++i;
            if (control && n == 2) {
                std::snprintf(hex, sizeof hex, "\\x%02X", uint8_t(s[i]));
                out += hex;
                ++i;
            }
        } else {
            out.append(s, i, n);
            i += n;
        }
    }
    return out;
}

}  // namespace toolkit
