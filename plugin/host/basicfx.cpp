// basicfx.cpp - the entry point: checks the parameter block, initialises the
// plug-in on the first call that passes, and dispatches by selector.
#include "basicfx.h"

#include "effectBridge.h"
#include "ownbundle.h"

Boolean gEffectCoreInited = false;
pluginDataPtr gEffectConfig = nullptr;
int32_t gMostRecentStartFrame = 0;
int32_t gMostRecentFrameCount = 0;

int32_t PluginMain(int32_t which, HYPluginParams* params) {
    if (!params) return kPluginBadParams;
    if (params->interfaceVersion <= 3) return kPluginAppIsTooOld;

    if (!gEffectCoreInited) {
        OpenOwnBundleIfNeeded();
        InitEffectCore();
        gEffectCoreInited = true;
    }
    if (!gEffectConfig) {
        uint32_t theSize = 0;
        pGetConfigSize(theSize);
        // A host without an allocator gets the same fatal alert as a failed one.
        if (params->procs.NewPtrClear)
            gEffectConfig =
                reinterpret_cast<pluginDataPtr>(params->procs.NewPtrClear(Size(theSize)));
        InitMyPlugIn(gEffectConfig);
    }

    const auto handlerWhich = int16_t(which);
    switch (params->selector) {
        case kPlugGetInfo: return EffectGetInfo(handlerWhich, params);
        case kPlugInitialize: return EffectBegin(handlerWhich, params);
        case kPlugFilePlaceHolder: return MakeEffectPlaceHolder(handlerWhich, params);
        case kPlugDoFrame: return EffectDrive(handlerWhich, params);
        case kPlugTerminate: return EffectEnd(handlerWhich, params);
        case kPlugCustomButtonClick: return CustomButton(handlerWhich, params);
        default: return kPluginOK;
    }
}
