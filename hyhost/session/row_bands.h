// row_bands.h - a large image's rows worked on a few threads at once.
#ifndef HYHOST_ROW_BANDS_H
#define HYHOST_ROW_BANDS_H

#include <cstddef>
#include <functional>

// Calls work(top, bottom) over bands of the rows [top, bottom) that
// together cover each row once, and returns when all of them are done.
// Below bytes of about half a megabyte the caller's thread does it all in
// one call; above, a few threads of the host's own share the bands, unless
// they are busy with another caller's rows, when the caller's thread does
// them all. Each band must touch only its own rows.
void ForRowBands(int top, int bottom, size_t bytes, const std::function<void(int, int)>& work);

#endif
