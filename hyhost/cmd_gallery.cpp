// cmd_gallery.cpp - the toolkit's gallery (not built yet).
#include <cstdio>

#include "commands.h"

int RunGallery(int, char**) {
    std::fprintf(stderr, "hyhost gallery: not available in this build yet\n");
    return kExitFailure;
}
