// bundle_resources.cpp - a bundle's resource file in the resource chain.
// (Filled in when the resource manager exists.)
#include "BundleImpl.h"

void platform::OpenBundleResources(__CFBundle*) {}
void platform::CloseBundleResources(__CFBundle*) {}
