// png_sequence.h - a render as numbered PNG files (out_%04d.png, from 1).
// Frames are compressed on a small pool of threads, several in flight, into
// a hidden folder beside the target; Finish moves them all in, or none.
#ifndef HYHOST_PNG_SEQUENCE_H
#define HYHOST_PNG_SEQUENCE_H

#include <memory>
#include <string>

#include "video_output.h"

std::unique_ptr<VideoOutput> OpenPNGSequence(const OutputSettings& settings, std::string& error);

#endif
