// encoder_setup.h - the output's encoders chosen and opened for the
// container and the settings: the video encoder with the pixel format its
// frames go in, and the sound encoder.
#ifndef HYHOST_ENCODER_SETUP_H
#define HYHOST_ENCODER_SETUP_H

#include <string>

#include "av_handles.h"
#include "video_output.h"

// The video encoder, opened; null with a message when there is none of
// that name, the container cannot hold it, it takes no format for the
// frame size, or it does not open.
CodecHandle OpenVideoEncoder(const OutputSettings& settings, const AVOutputFormat* of,
                             std::string& error);

// Sound is a bonus: a container whose sound encoder is missing, or does not
// open, gets none (null, error empty). A sound encoder asked for by name is
// not: null with a message when it is missing or the container cannot hold
// it. Opened for 48 kHz stereo.
CodecHandle OpenSoundEncoder(const OutputSettings& settings, const AVOutputFormat* of,
                             std::string& error);

#endif
