// conversion_path.cpp - the environment's choice of conversion path.
#include "conversion_path.h"

#include <cstdlib>
#include <cstring>

bool FastConversionPaths() {
    static const bool fast = [] {
        const char* v = std::getenv("ZOR_CONVERSION_PATH");
        return !v || std::strcmp(v, "plain") != 0;
    }();
    return fast;
}
