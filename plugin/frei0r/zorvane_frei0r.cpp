// zorvane_frei0r.cpp - the frei0r entry points: the filter's description,
// its parameters, and instances that hand frames to the effect core.
//
// Hosts may call construct, destruct and the info calls from any thread at
// any time, and update on several instances at once: nothing here keeps
// state outside an instance but what it reads once.
#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cstdio>

#include "filterinstance.h"
#include "platform/ModuleUnload.h"

namespace {

FilterInstance* instanceOf(f0r_instance_t instance) {
    return static_cast<FilterInstance*>(instance);
}

// The automatic time unit, chosen at an instance's first frame by the
// library its f0r_update call returns into, and said once.
TimeUnit automaticUnit(FilterInstance& theInstance, const void* returnAddress) {
    if (theInstance.callerUnit != TimeUnit::automatic) return theInstance.callerUnit;
    Dl_info info;
    const char* caller = dladdr(returnAddress, &info) ? info.dli_fname : nullptr;
    theInstance.callerUnit = TimeUnitOfCaller(caller);
    std::fprintf(stderr,
                 "zorvane: frame times taken as %s (f0r_update is called from %s); the parameter "
                 "\"time unit\" sets them: 0 automatic, 0.5 seconds, 1 milliseconds\n",
                 theInstance.callerUnit == TimeUnit::milliseconds ? "milliseconds" : "seconds",
                 caller ? caller : "an unknown caller");
    return theInstance.callerUnit;
}

void update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe,
            const void* caller) {
    FilterInstance* theInstance = instanceOf(instance);
    if (!theInstance || !inframe || !outframe) return;
    const TimeUnit unit = theInstance->timeUnit == TimeUnit::automatic
                              ? automaticUnit(*theInstance, caller)
                              : theInstance->timeUnit;
    RenderFilterFrame(*theInstance, time * SecondsPerUnit(unit), inframe, outframe);
}

// FFmpeg unloads the module at the end of every graph: its copy of the
// platform's tables goes with it.
__attribute__((destructor)) void releaseOnUnload() { ReleasePlatformTablesForUnload(); }

}  // namespace

// The entry points are all that leaves the module.
#pragma GCC visibility push(default)
extern "C" {

int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    if (!info) return;
    info->name = "zorvane";
    info->author = "The Zorvane developers";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_BGRA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = ZOR_VERSION_MAJOR;
    info->minor_version = ZOR_VERSION_MINOR;
    info->num_params = kParamCount;
    info->explanation =
        "Recolours the pixels inside an effect rectangle in the CMY colour model with three "
        "factors and fades the effect in and out over the clip's ends; starts from the settings "
        "saved in the settings window";
}

void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
    if (!info || param_index < 0 || param_index >= kParamCount) return;
    info->name = ParamInfo(param_index).name;
    info->type = F0R_PARAM_DOUBLE;
    info->explanation = ParamInfo(param_index).explanation;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    return NewFilterInstance(width, height);
}

void f0r_destruct(f0r_instance_t instance) { delete instanceOf(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (!instance || !param) return;
    SetFilterParam(*instanceOf(instance), param_index,
                   *static_cast<const f0r_param_double*>(param));
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (!instance || !param) return;
    *static_cast<f0r_param_double*>(param) = GetFilterParam(*instanceOf(instance), param_index);
}

__attribute__((noinline)) void f0r_update(f0r_instance_t instance, double time,
                                          const uint32_t* inframe, uint32_t* outframe) {
    update(instance, time, inframe, outframe, __builtin_return_address(0));
}

__attribute__((noinline)) void f0r_update2(f0r_instance_t instance, double time,
                                           const uint32_t* inframe1, const uint32_t*,
                                           const uint32_t*, uint32_t* outframe) {
    update(instance, time, inframe1, outframe, __builtin_return_address(0));
}

}  // extern "C"
#pragma GCC visibility pop
