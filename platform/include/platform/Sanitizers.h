// Sanitizers.h - whether this is an AddressSanitizer build, for the few
// places that must behave differently there: a pool that would hide a use
// after free, a quick exit that would skip the leak check, tests of what
// the sanitizer itself changes. ZOR_ADDRESS_SANITIZER is 1 or 0, with GCC
// and with clang.
#ifndef PLATFORM_SANITIZERS_H
#define PLATFORM_SANITIZERS_H

#if defined(__SANITIZE_ADDRESS__)
#define ZOR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOR_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef ZOR_ADDRESS_SANITIZER
#define ZOR_ADDRESS_SANITIZER 0
#endif

#endif
