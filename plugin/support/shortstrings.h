// shortstrings.h - short strings: a length byte followed by up to 255
// characters, as every message and label is.
#ifndef ZOR_SHORTSTRINGS_H
#define ZOR_SHORTSTRINGS_H

#include "platform/Types.h"

// All of them cut at 255 characters.
void PStrFromC(Str255 outStr, const char* cText);
void PStrCopy(Str255 outStr, ConstStr255Param inStr);
void PStrAppend(Str255 ioStr, ConstStr255Param tail);
void PStrAppendC(Str255 ioStr, const char* tail);
// Pascal strings from literals: PStr("text") gives a Str255 by value.
struct PStrBuf {
    Str255 s;
    operator const unsigned char*() const { return s; }
};
PStrBuf PStr(const char* cText);

#endif
