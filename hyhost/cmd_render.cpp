// cmd_render.cpp - info, render and thumbnail (not built yet).
#include <cstdio>

#include "commands.h"

// Each of the three commands ignores its arguments, prints one line to standard error and returns
// kExitFailure, so a caller never takes it for success.
int RunInfo(int, char**) {
    std::fprintf(stderr, "hyhost info: not available in this build yet\n");
    return kExitFailure;
}
int RunRender(int, char**) {
    std::fprintf(stderr, "hyhost render: not available in this build yet\n");
    return kExitFailure;
}
int RunThumbnail(int, char**) {
    std::fprintf(stderr, "hyhost thumbnail: not available in this build yet\n");
    return kExitFailure;
}
