// lineEffect.h - the rendered copy of the configuration's source image.
#ifndef ZOR_LINEEFFECT_H
#define ZOR_LINEEFFECT_H

#include "PluginDefines.h"

// Drops theRendered and, when there is a source image, renders it again
// from theOriginalImage at the image's own size.
void RenderLineArt(pluginDataPtr theConfig);

#endif
