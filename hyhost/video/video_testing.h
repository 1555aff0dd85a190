// video_testing.h - what the tests reach into hyhost's video input and
// output by: each call picks the plainer of two roads that give the same
// bytes, so that a test can compare them. Product code never includes this
// header; the switches default to the roads a render takes.
#ifndef HYHOST_VIDEO_TESTING_H
#define HYHOST_VIDEO_TESTING_H

// false sends raw video through the rawvideo encoder at every size.
void SetRawPicturesStraightToMuxer(bool straight);

// Turns the plug-in's pictures round with the portable code (true) or the
// fastest the processor has (false); false when the processor has nothing
// faster.
bool UsePortablePictureSwapForTests(bool portable);
// Whether converters set up from now on may use Yuv420FromARGB.
void AllowOwnYuv420ForTests(bool allowed);

// The first write waits until the whole size is laid out, so that a test
// sees a file laid out to the end.
void LayAheadWholeForTests(bool whole);

#endif
