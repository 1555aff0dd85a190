// frame_source.cpp - where each frame's sound starts, for every clip.
#include "frame_source.h"

int64_t AudioSampleAt(int64_t frame, Rational fps) {
    return frame * kAudioRate * fps.den / fps.num;
}
