// codec_open.h - a decoder for a stream's parameters, opened, with the
// clip's name in what goes wrong.
#ifndef HYHOST_CODEC_OPEN_H
#define HYHOST_CODEC_OPEN_H

#include <string>

#include "av_handles.h"

// Null with error set when there is no decoder or it cannot be opened;
// threads 0 lets FFmpeg choose.
CodecHandle OpenDecoder(const AVCodecParameters* par, int threads, const std::string& clipName,
                        std::string& error);

std::string AVErrorText(int code);

#endif
