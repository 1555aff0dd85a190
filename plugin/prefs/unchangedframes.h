// unchangedframes.h - whether a configuration leaves every frame as it is,
// so that the bundle's hosts and the filters can tell a user who forgot to
// set the effect up, in the same words.
#ifndef ZOR_UNCHANGEDFRAMES_H
#define ZOR_UNCHANGEDFRAMES_H

#include <atomic>
#include <string>

#include "../effect/PluginDefines.h"

// Why these settings change no pixel ("the factors are 100 %" or "the
// effect rectangle is empty"), or "" when they change some. Only what
// holds at every frame size counts.
std::string UnchangedFramesReason(const pluginDataRec& theConfig);

// The one line that says so and how to set the effect up, without a
// leading "name: "; "" when the settings change pixels.
std::string UnchangedFramesNotice(const pluginDataRec& theConfig);

// Prints "who: notice" on standard error the first time it is called with
// said false and settings that change nothing; said then stays true.
void SayOnceWhenUnchanged(std::atomic<bool>& said, const pluginDataRec& theConfig, const char* who);

#endif
