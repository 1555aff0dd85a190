// render_driver.h - a whole render through the plug-in: the description,
// kPlugInitialize, one kPlugDoFrame per frame, kPlugTerminate. Frames are
// decoded ahead and encoded behind on threads of their own; the plug-in is
// called from this thread only, one call at a time.
#ifndef HYHOST_RENDER_DRIVER_H
#define HYHOST_RENDER_DRIVER_H

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "HYPlugin.h"
#include "frame_source.h"
#include "progress.h"
#include "video_output.h"

struct HostSettings {
    int64_t start = 0;
    int64_t frames = 0;  // 0: to the clip's end
    // --range A:B: of that render only the clip's frames A to B are made, each
    // as the whole render makes it (-1: all of them; B -1: to the end).
    int64_t rangeFirst = -1;
    int64_t rangeLast = -1;
    int width = 0;  // 0: the clip's size
    int height = 0;
    bool proxy = false;
    int32_t fadeIn = 0;
    int32_t fadeOut = 0;
    float sliders[3] = {0.5f, 0.5f, 0.5f};
    FILE* trace = nullptr;
    bool debug = false;  // lists every block the plug-in left behind
    bool stats = false;  // times the render and the plug-in's part of it
    ProgressMode progress = ProgressMode::automatic;
    InputOptions input;  // what the clip may reach, and whether damage is rendered
};

struct RenderJob {
    HYPluginEntryProc entry = nullptr;
    // The clip; the render frees it once its frames are all read, while
    // the output is still being finished.
    std::unique_ptr<FrameSource> source;
    std::function<std::unique_ptr<FrameSource>()> reopen;
    HostSettings host;
    OutputSettings output;
};

class HostSession;
// Puts the settings into the session's parameter block and filter info.
void ApplyHostSettings(const HostSettings& settings, HostSession& session);

// Checks the frame range against the clip; false with a message.
bool ResolveRange(const ClipInfo& clip, HostSettings& settings, std::string& error);
// Of a resolved render, the frames this run makes: the first as an offset
// into the render, and how many.
int64_t FirstMadeFrame(const HostSettings& settings);
int64_t MadeFrames(const HostSettings& settings);
// Runs the render; the exit status of hyhost (commands.h).
int RunRenderJob(RenderJob& job);

#endif
