// gallery_tracker.h - the gallery's custom control class: a box with a
// square that the user drags, tracked by the control's own loop.
#ifndef HYHOST_GALLERY_TRACKER_H
#define HYHOST_GALLERY_TRACKER_H

#include <cstdio>

#include "platform/Toolkit.h"

constexpr const char* kTrackerClassID = "net.kelzo.toolkitgallery.tracker";

// Registers the class; its handler reports what it did on `log`.
OSStatus RegisterTracker(FILE* log);
void UnregisterTracker();
// The colour the square is painted in.
void SetTrackerColor(ControlRef tracker, const RGBColor& color);

#endif
