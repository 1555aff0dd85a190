// blendlaw.h - the law by which the fade blends the unprocessed frame back
// over the effect's result: the host's Blit and every filter module use it.
#ifndef ZOR_BLENDLAW_H
#define ZOR_BLENDLAW_H

#include <cstddef>
#include <cstdint>

// Each byte becomes (s x opacity + d x (255 - opacity)) / 255, rounded, with
// opacity held to 0..255; source and destination the same size (they may
// be the same bytes). The bytes' meaning does not matter, so any pixel
// order blends alike.
void BlendBytes(const uint8_t* src, uint8_t* dst, size_t bytes, int opacity);

#endif
