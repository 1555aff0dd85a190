// relrects.h - rectangles in fractions of a frame, and their conversion to
// and from pixel rectangles (truncating toward zero, never rounding).
#ifndef ZOR_RELRECTS_H
#define ZOR_RELRECTS_H

#include "PluginDefines.h"

void InitRelRect(relRect& theRel);
Rect Rel2Rect(const relRect& theRel, const Rect& theFrame);
relRect Rect2Rel(const Rect& theRect, const Rect& theFrame);

#endif
