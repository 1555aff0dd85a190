// shortstrings.cpp - short strings: a length byte and up to 255 characters.
#include "support/shortstrings.h"

#include <algorithm>
#include <cstring>

// Builds and joins strings whose byte 0 counts the characters after it, with no terminator
// written. Null C text becomes an empty string.
void PStrFromC(Str255 outStr, const char* cText) {
    const size_t n = cText ? std::min<size_t>(std::strlen(cText), 255) : 0;
    outStr[0] = static_cast<unsigned char>(n);
    if (n) std::memcpy(outStr + 1, cText, n);
}

void PStrCopy(Str255 outStr, ConstStr255Param inStr) {
    std::memmove(outStr, inStr, size_t(inStr[0]) + 1);
}

void PStrAppend(Str255 ioStr, ConstStr255Param tail) {
    const size_t room = 255 - ioStr[0];
    // With 250 characters held, room is 5, so a 10-character tail adds its first 5.
    const size_t n = std::min<size_t>(room, tail[0]);
    std::memmove(ioStr + 1 + ioStr[0], tail + 1, n);
    ioStr[0] = static_cast<unsigned char>(ioStr[0] + n);
}

// The temporary from PStr lives until the call ends, so its pointer stays valid.
void PStrAppendC(Str255 ioStr, const char* tail) { PStrAppend(ioStr, PStr(tail)); }

PStrBuf PStr(const char* cText) {
    PStrBuf b;
    PStrFromC(b.s, cText);
    return b;
}
