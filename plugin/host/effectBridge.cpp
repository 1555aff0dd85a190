// effectBridge.cpp - the bridge from the host glue into the effect core.
#include "effectBridge.h"

#include <cstring>

#include "../dialog/clipCTRL.h"
#include "../dialog/colorCTRL.h"
#include "../dialog/configdlghandler.h"
#include "../dialog/dlgUtils.h"
#include "../dialog/pictCTRL.h"
#include "../effect/DataHandling.h"
#include "../effect/callpixelfx.h"
#include "../effect/gworldutils.h"
#include "../support/commonprocs.h"
#include "platform/Memory.h"

void InitEffectCore() {}

void pGetConfigSize(uint32_t& theSize) { theSize = sizeof(pluginDataRec); }

void InitMyPlugIn(pluginDataPtr& theData) {
    Assert(theData, "Unable to allocate new data structure");
    InitPluginData(theData);
}

void pCopyConfig(void* source, void* dest) {
    if (!source || !dest) return;
    // Both arguments must be blocks the Memory calls can size, not records on the stack. A
    // mismatch ends in Terminate, because the copy below takes sizeof(pluginDataRec) bytes
    // whatever the blocks hold.
    if (GetPtrSize(static_cast<Ptr>(source)) != GetPtrSize(static_cast<Ptr>(dest)))
        Terminate(PStr("Non-Matching Blocks"), PStr("The Size of Source and Dest do not match"));
    auto* from = static_cast<pluginDataPtr>(source);
    auto* to = static_cast<pluginDataPtr>(dest);
    std::memcpy(to, from, sizeof(pluginDataRec));
    // After the byte copy both records hold the same image reference. The copy gets one of its own
    // here, so that the release in pUncopyConfig leaves the source's image alone.
    if (from->theRendered) to->theRendered = CGImageCreateCopy(from->theRendered);
    // A copy owns no original image: the borrowed reference is dropped, and pUncopyConfig has only
    // theRendered to release.
    to->theOriginalImage = nullptr;
}

void pUncopyConfig(void* theData) {
    Assert(theData, "Nil data in pUncopyConfig");
    auto* config = static_cast<pluginDataPtr>(theData);
    // The field keeps its old value after the release, so each copy may pass through here only
    // once before its block is freed.
    if (config->theRendered) CGImageRelease(config->theRendered);
}

int16_t GetMediaFormat(void* theData) {
    return theData ? static_cast<pluginDataPtr>(theData)->mediaType : cMediaNTSC;
}

void DoEffect(pluginDataPtr myConfig, GWorldPtr theSource, GWorldPtr theTarget,
              int32_t currentFrameIndex, int32_t totalFrames) {
    Assert(myConfig,
           "uninited theData in Plugin Effect master proc. need to call init before calling me");
    SavedPort saved;
    DoPixelEffect(theSource, theTarget, myConfig, currentFrameIndex, totalFrames);
}

Boolean ConfigurePlugIn(pluginDataPtr theData, GWorldPtr theGW, HYPluginParams* params,
                        int32_t firstFrameIndex, int32_t numberOfFrames) {
    // The window's workspace, for this click: every window DoConfig opens
    // carries it, and it ends with the click.
    pluginWorkSpace theWorkSpace{};
    theWorkSpace.theConfig = theData;
    theWorkSpace.sourceClip = theGW;
    theWorkSpace.iMovieParams = params;
    theWorkSpace.currFrameIndex = 0;
    theWorkSpace.minFrameIndex = firstFrameIndex;
    // Keeps the last index from going negative: 0 frames become 1 and maxFrameIndex 0, while 120
    // frames give 119.
    if (numberOfFrames < 1) numberOfFrames = 1;
    theWorkSpace.maxFrameIndex = numberOfFrames - 1;
    theWorkSpace.activeRel = 1;

    // As large as the clip's frame and owned by this function. The workspace only borrows it, so
    // it is disposed of after DoConfig has returned.
    GWorldPtr theProcessed = AllocateRectGWorld(GetPortRect(theGW));
    Assert(theProcessed, "Unable to allocate theProcessed in ConffigurePlug Init run");
    theWorkSpace.theFXClip = theProcessed;
    Assert(theData,
           "uninited theData in Configure master proc. need to call init before calling me");
    // Needs theConfig, sourceClip and theFXClip in place, and runs before DoConfig so that the
    // processed image is already there when the window opens.
    CallWorkSpaceEffect(theWorkSpace);

    RegisterColorBox();
    RegisterClipCtrl();
    RegisterPictureControl();
    const Boolean theSaved = DoConfig(theData, theWorkSpace);
    UnregisterClipCtrl();
    UnregisterColorBox();
    UnregisterPictureControl();

    DisposeGWorld(theProcessed);
    return theSaved;
}
