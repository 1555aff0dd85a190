// printable.cpp - text from files and scripts made safe to show on a
// terminal: the platform's escaper, keeping UTF-8 (the texts are UTF-8 and
// people read them), except characters that show nothing: a byte-order
// mark or a zero-width space inside a quoted step would hide what is wrong.
#include "ToolkitImpl.h"
#include "platform/Resources.h"

namespace {

// Format characters and invisible spaces: U+00AD, U+180E, U+200B..U+200F,
// U+2028..U+202E, U+2060..U+2064, U+FEFF.
bool invisible(uint32_t c) {
    return c == 0xAD || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF;
}

// The code point of the UTF-8 sequence at s[i] and its length; the
// escaper has already turned every byte that is not valid UTF-8 into text.
uint32_t decode(const std::string& s, size_t i, size_t* length) {
    const auto lead = uint32_t(static_cast<unsigned char>(s[i]));
    *length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + *length > s.size()) return *length = 1, lead;
    uint32_t c = *length == 1 ? lead : lead & (0x7F >> *length);
    for (size_t k = 1; k < *length; ++k) c = (c << 6) | (uint32_t(s[i + k]) & 0x3F);
    return c;
}

}  // namespace

namespace toolkit {

std::string Printable(const std::string& s) {
    const std::string text = platform::PrintableText(s, true);
    std::string out;
    out.reserve(text.size());
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const uint32_t c = decode(text, i, &length);
        if (invisible(c))
            for (size_t k = 0; k < length; ++k) {
                const auto byte = static_cast<unsigned char>(text[i + k]);
                out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
            }
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}

}  // namespace toolkit
