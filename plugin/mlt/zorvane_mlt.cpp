// zorvane_mlt.cpp - the MLT filter "zorvane": the module's registration, its
// metadata, and the frame's way through the filter. The frame is always
// taken whole, as RGBA; the rows are split over MLT's thread pool here, each
// band knowing the whole frame, so the pixels do not depend on the number of
// threads and MLT's "threads" property is never looked at.
#include <framework/mlt.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "effect/fadeblend.h"
#include "effect/relrects.h"
#include "frameplan.h"
#include "platform/ModuleUnload.h"
#include "prefs/unchangedframes.h"
#include "rgbaband.h"
#include "savedlook.h"

namespace {

// The filter's own data, kept as the filter's child.
struct ZorvaneFilter {
    pluginDataRec saved;                             // what properties that are not set stand for
    mutable std::atomic<bool> saidUnchanged{false};  // "leaves every frame as it is", once
};

// Rows below this many a band are not worth a thread.
constexpr int kMinBandRows = 16;

struct BandJob {
    RGBAFrame frame;
    Rect active;
    const CMYTables* tables;
    int16_t opacity;
    int bands;
};

int RunBand(int /*id*/, int index, int /*jobs*/, void* cookie) {
    const auto& job = *static_cast<const BandJob*>(cookie);
    const int h = job.frame.height;
    const int top = int(int64_t(h) * index / job.bands);
    const int bottom = int(int64_t(h) * (index + 1) / job.bands);
    RenderRGBABand(job.frame, top, bottom, job.active, *job.tables, job.opacity);
    return 0;
}

// The effect rectangle the properties give at this frame, or the saved one.
Rect RectAt(mlt_properties props, const ZorvaneFilter& self, mlt_profile profile,
            mlt_position position, mlt_position length, int width, int height) {
    const char* text = mlt_properties_get(props, "rect");
    if (!text || !*text) {
        const relRect& r = self.saved.startRel;
        return EffectRectOnFrame(
            EditorRect{r.left, r.top, r.right - r.left, r.bottom - r.top, true}, width, height,
            width, height);
    }
    const mlt_rect r = mlt_properties_anim_get_rect(props, "rect", position, length);
    // MLT reads percentages as fractions of the frame; numbers alone are
    // pixels of the profile's frame.
    const EditorRect editorRect{r.x, r.y, r.w, r.h, std::strchr(text, '%') != nullptr};
    return EffectRectOnFrame(editorRect, profile ? profile->width : width,
                             profile ? profile->height : height, width, height);
}

// A slider's value at this frame, or the saved slider.
int16_t SliderAt(mlt_properties props, const char* name, int16_t saved, mlt_position position,
                 mlt_position length) {
    if (!mlt_properties_get(props, name)) return saved;
    return SliderFromFraction(mlt_properties_anim_get_double(props, name, position, length));
}

int GetImage(mlt_frame frame, uint8_t** image, mlt_image_format* format, int* width, int* height,
             int /*writable*/) {
    auto filter = static_cast<mlt_filter>(mlt_frame_pop_service(frame));
    *format = mlt_image_rgba;
    const int error = mlt_frame_get_image(frame, image, format, width, height, 1);
    if (error) return error;
    if (*format != mlt_image_rgba || !*image) {
        mlt_log_error(MLT_FILTER_SERVICE(filter), "the frame is not RGBA; it is left as it is\n");
        return 0;
    }
    if (*width <= 0 || *height <= 0 || *width > 32767 || *height > 32767) {
        mlt_log_error(MLT_FILTER_SERVICE(filter),
                      "a frame of %dx%d is beyond the effect's reach; it is left as it is\n",
                      *width, *height);
        return 0;
    }

    const auto& self = *static_cast<const ZorvaneFilter*>(filter->child);
    mlt_properties props = MLT_FILTER_PROPERTIES(filter);
    const mlt_position position = mlt_filter_get_position(filter, frame);
    const mlt_position length = mlt_filter_get_length2(filter, frame);

    // Animated properties are worked out under the filter's lock: frames
    // may come from several threads.
    mlt_service_lock(MLT_FILTER_SERVICE(filter));
    pluginDataRec config = self.saved;
    config.sliders[1] = SliderAt(props, "cyan", config.sliders[1], position, length);
    config.sliders[2] = SliderAt(props, "magenta", config.sliders[2], position, length);
    config.sliders[3] = SliderAt(props, "yellow", config.sliders[3], position, length);
    FrameLook look;
    look.fadeInFrames = mlt_properties_anim_get_int(props, "fade_in", position, length);
    look.fadeOutFrames = mlt_properties_anim_get_int(props, "fade_out", position, length);
    look.amount = mlt_properties_get(props, "amount")
                      ? mlt_properties_anim_get_double(props, "amount", position, length)
                      : 1.0;
    const Rect active = RectAt(props, self, mlt_service_profile(MLT_FILTER_SERVICE(filter)),
                               position, length, *width, *height);
    mlt_service_unlock(MLT_FILTER_SERVICE(filter));
    // A rectangle from the properties is the property's: only the factors tell.
    if (mlt_properties_get(props, "rect")) InitRelRect(config.startRel);
    SayOnceWhenUnchanged(self.saidUnchanged, config, "zorvane (MLT)");

    CMYTables tables;
    BuildRGBATables(config, tables);
    BandJob job{RGBAFrame{*image, *width, *height}, active, &tables,
                EffectOpacity(look, position, length), 1};
    job.bands = std::clamp(*height / kMinBandRows, 1, std::max(mlt_slices_count_normal(), 1));
    if (job.bands == 1)
        RunBand(0, 0, 1, &job);
    else
        mlt_slices_run_normal(job.bands, RunBand, &job);
    return 0;
}

mlt_frame Process(mlt_filter filter, mlt_frame frame) {
    mlt_frame_push_service(frame, filter);
    mlt_frame_push_get_image(frame, GetImage);
    return frame;
}

void Close(mlt_filter filter) {
    delete static_cast<ZorvaneFilter*>(filter->child);
    filter->child = nullptr;
    filter->close = nullptr;
    filter->parent.close = nullptr;
    mlt_service_close(&filter->parent);
}

mlt_properties Metadata(mlt_service_type, const char* /*id*/, void* data) {
    // MLT sets its data folder when it starts; without one there is no
    // metadata to read.
    const char* folder = mlt_environment("MLT_DATA");
    if (!folder || !*folder) return nullptr;
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s/zorvane/%s", folder, static_cast<const char*>(data));
    return mlt_properties_parse_yaml(path);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) mlt_filter filter_zorvane_init(mlt_profile, mlt_service_type,
                                                                      const char*, char*) {
    auto* self = new (std::nothrow) ZorvaneFilter{ReadSavedLook()};
    if (!self) return nullptr;
    mlt_filter filter = mlt_filter_new();
    if (!filter) {
        delete self;
        return nullptr;
    }
    filter->child = self;
    filter->process = Process;
    filter->close = Close;
    return filter;
}

__attribute__((visibility("default"))) MLT_REPOSITORY {
    static char metadataFile[] = "filter_zorvane.yml";
    MLT_REGISTER(mlt_service_filter_type, "zorvane", filter_zorvane_init);
    MLT_REGISTER_METADATA(mlt_service_filter_type, "zorvane", Metadata, metadataFile);
}

}  // extern "C"

// A host that unloads the module takes its copy of the platform's tables
// with it.
__attribute__((destructor)) static void releaseOnUnload() { ReleasePlatformTablesForUnload(); }
