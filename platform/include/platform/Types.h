// Types.h - the platform's basic types and error codes.
#ifndef PLATFORM_TYPES_H
#define PLATFORM_TYPES_H

#include "ZorBasicTypes.h"

#ifndef nil
#define nil nullptr
#endif

// Error codes the platform reports.
enum : OSErr {
    noErr = 0,
    paramErr = -50,
    fnfErr = -43,    // file not found
    dupFNErr = -48,  // file already exists
    ioErr = -36,
    eofErr = -39,
    permErr = -54,
    dirNFErr = -120,    // directory not found
    memFullErr = -108,  // out of memory
    nilHandleErr = -109,
    resNotFound = -192,
    resFNotFound = -193,  // resource file not found
    mapReadErr = -199,    // resource map unreadable
    addResFailed = -194,
    rmvResFailed = -196,
    resAttrErr = -198,
    cfragNoSymbolErr = -2805
};

enum : OSStatus {
    eventNotHandledErr = -9874,
    errUnknownControl = -30584,
    eventLoopTimedOutErr = -9875,
    userCanceledErr = -128
};

// Four-character code from a string literal: FOUR_CHAR_CODE("Sldr").
constexpr OSType FourCC(const char (&s)[5]) {
    return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) |
           (OSType(uint8_t(s[2])) << 8) | OSType(uint8_t(s[3]));
}

#endif
