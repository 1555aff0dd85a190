// configdlghandler.cpp - the settings window's life and its commands.
//
// Sections: the window's life (DoConfig, SetupDialog, SetupColors); the
// commands, in the order the handler tests them.
#include "configdlghandler.h"

#include "../effect/DataHandling.h"
#include "../effect/lineEffect.h"
#include "../effect/relrects.h"
#include "../support/carbonmacros.h"
#include "../support/commonprocs.h"
#include "aboutwindow.h"
#include "clipCTRL.h"
#include "commandText.h"
#include "dlgUtils.h"
#include "platform/LaunchServices.h"
#include "settingsSave.h"
#include "sliderHandlers.h"

namespace {

// Runs the settings window and carries out its commands on the live configuration. DoConfig opens
// a window for the current video format, attaches the shared workspace, lets SetupDialog fill the
// controls and then sits in a modal loop. During the loop TheDialogHandler finds the workspace
// through the window, and its commands write into the configuration and render the preview again.
// The commands that end the loop leave a result in itemHit, which DoConfig reads to save, restore
// or open another window. The workspace must be attached before the handler or SetupDialog runs,
// because both look it up through the window.
WindowRef lgTheWindow = nullptr;  // the window DoConfig has open

constexpr OSType cColorSig = FourCC("Colr");
constexpr OSType cColorCaptionSig = FourCC("CLgd");
constexpr OSType cMediaSig = FourCC("Medi");
constexpr OSType cKeepSig = FourCC("Keep");
// 24 bits, 16777215: the top of the range SetupColors gives every colour box.
constexpr int32_t cMaxPackedColor = 0xFFFFFF;

// Cancel: every setting from before the window opened. The image
// references stay, since the window may have replaced the rendered image.
void RestoreSettings(pluginDataPtr theConfig, const pluginDataRec& theBackup) {
    // Both references are read first because the struct assignment below overwrites every field,
    // these two included.
    CGImageRef theOriginal = theConfig->theOriginalImage;
    CGImageRef theRendered = theConfig->theRendered;
    *theConfig = theBackup;
    theConfig->theOriginalImage = theOriginal;
    theConfig->theRendered = theRendered;
}

// The box shows the configuration's keep-proportions setting, so that
// toggling it always changes it.
void ShowKeepProps(WindowRef theWindow, pluginDataPtr theConfig) {
    SimpleSetControlValueByID(theWindow, cKeepSig, 1, theConfig->keepProps ? 1 : 0);
}

// ---- commands ---------------------------------------------------------------

void EndModalLoop(pluginWorkSpace& theWorkSpace, WindowRef theWindow, int16_t theItemHit) {
    // The result is stored before the loop is told to quit, since DoConfig reads itemHit as soon
    // as the loop returns. 1 saves, 2 restores and 0 reopens the window.
    theWorkSpace.itemHit = theItemHit;
    QuitAppModalLoopForWindow(theWindow);
}

void ColorCommand(pluginWorkSpace& theWorkSpace, int16_t theBox) {
    // The box's own value is the source of the new colour; the configuration is only brought into
    // line with it. theBox counts from 1, as slot 0 of both arrays is not used.
    const int32_t theValue = GetControl32BitValue(theWorkSpace.colors[theBox]);
    theWorkSpace.theConfig->colors[theBox] = LongInt2RGBColor(theValue);
    ReRenderAndBlit(theWorkSpace);
}

// One frame forward (theStep 1) or back (-1), within 0..maxFrameIndex.
void StepFrame(pluginWorkSpace& theWorkSpace, int32_t theStep) {
    int32_t v = GetControl32BitValue(theWorkSpace.clipSlider);
    // The test comes before the step, so at either end nothing is fetched or drawn. With
    // maxFrameIndex 99, a step forward from 98 gives 99, and another from 99 returns here.
    if (theStep > 0 ? v >= theWorkSpace.maxFrameIndex : v <= 0) return;
    v += theStep;
    SetControl32BitValue(theWorkSpace.clipSlider, v);
    // Stored before the render, because CallWorkSpaceEffect takes the index from the workspace,
    // while the argument of AccessRenderAndBlit only picks the frame to fetch.
    theWorkSpace.currFrameIndex = v;
    AccessRenderAndBlit(theWorkSpace, v);
    ShowFrameCounter(theWorkSpace, v);
}

void ResetCommand(pluginWorkSpace& theWorkSpace, WindowRef theWindow) {
    pluginDataPtr theConfig = theWorkSpace.theConfig;
    // The open window was chosen by this format, so the value is carried across the reset and the
    // configuration still matches the window.
    const int16_t theMediaType = theConfig->mediaType;
    ResetConfig(theConfig, false);
    theConfig->mediaType = theMediaType;
    Config2Dlg(theWorkSpace, theConfig);
    ShowKeepProps(theWindow, theConfig);
    // Config2Dlg has already rendered once, but before RenderLineArt ran on the reset settings, so
    // the preview is rendered again afterwards.
    RenderLineArt(theConfig);
    ReRenderAndBlit(theWorkSpace);
}

void MediaCommand(pluginWorkSpace& theWorkSpace, WindowRef theWindow) {
    pluginDataPtr theConfig = theWorkSpace.theConfig;
    const int16_t theOldType = theConfig->mediaType;
    // The new format goes into the configuration before the loop ends, because DoConfig picks the
    // next window from it. Going from PAL to HD ends the loop with 0 and opens "configHD";
    // choosing the same format again does nothing.
    theConfig->mediaType = CarbonLoWord(SimpleGetControlValueByID(theWindow, cMediaSig, 1));
    if (theConfig->mediaType != theOldType) EndModalLoop(theWorkSpace, theWindow, 0);
}

void SelectAllCommand(pluginWorkSpace& theWorkSpace) {
    // The rectangle being edited is replaced as a whole by the one InitRelRect sets up; its former
    // value is not kept, though Cancel still brings back the one from before the window opened.
    relRect theRel;
    InitRelRect(theRel);
    PutCurrentRel(theWorkSpace, theRel);
    ReRenderAndBlit(theWorkSpace);
}

void HelpCommand() {
    CFStringRef theID =
        CFStringCreateWithCString(kCFAllocatorDefault, cPluginBundleID, kCFStringEncodingUTF8);
    // A bundle obtained by a Get function is not owned here, so it is never released, unlike the
    // strings and the URL, which come from Create and Copy functions.
    CFBundleRef theBundle = CFBundleGetBundleWithIdentifier(theID);
    CFRelease(theID);
    if (!theBundle) {
        Str255 theMessage;
        PStrFromC(theMessage, "Cannot locate the plug-in's bundle ");
        PStrAppendC(theMessage, cPluginBundleID);
        Notify(theMessage);
        return;
    }
    CFStringRef theName =
        CFStringCreateWithCString(kCFAllocatorDefault, "manual", kCFStringEncodingUTF8);
    CFStringRef theType =
        CFStringCreateWithCString(kCFAllocatorDefault, "pdf", kCFStringEncodingUTF8);
    CFURLRef theURL = CFBundleCopyResourceURL(theBundle, theName, theType, nullptr);
    // Released before the URL is tested, so that the early return below has nothing left to
    // release.
    CFRelease(theName);
    CFRelease(theType);
    if (!theURL) {
        Notify(PStr("Cannot locate manual in bundle"));
        return;
    }
    FSRef theFile;
    if (CFURLGetFSRef(theURL, &theFile)) {
        // With no viewer for it the user still learns where the manual is.
        if (LSOpenFSRef(&theFile, nullptr) != noErr)
            ShowCautionAlert("No program opened the manual.",
                             std::string("The manual is the PDF file ") + theFile.path +
                                 ". Open it with a PDF viewer.");
    }
    CFRelease(theURL);
}

void KeepCommand(pluginWorkSpace& theWorkSpace, WindowRef theWindow) {
    // Only the value 1 counts as on, matching the 1 or 0 that ShowKeepProps writes.
    theWorkSpace.theConfig->keepProps =
        SimpleGetControlValueByID(theWindow, cKeepSig, 1) == 1 ? true : false;
    CalcAndKeepImageProps(theWorkSpace);
    ReRenderAndBlit(theWorkSpace);
}

}  // namespace

// ---- the window's life -------------------------------------------------------

const char* ConfigWindowName(int16_t theMediaType) {
    switch (theMediaType) {
        case cMediaPAL: return "configPAL";
        case cMediaHD: return "configHD";
        default: return "configNTSC";
    }
}

Boolean DoConfig(pluginDataPtr theConfig, pluginWorkSpace& theWorkSpace) {
    Assert(theConfig, "Nil theConfig on DoConfig");
    // Taken once, outside the loop, so Cancel undoes the changes made in every window of this run.
    // Opening in PAL, switching to HD and cancelling there gives back PAL.
    const pluginDataRec theBackup = *theConfig;
    static const EventTypeSpec kCommandEvents[] = {{kEventClassCommand, kEventCommandProcess}};
    Boolean theSaved = true;
    for (;;) {
        lgTheWindow = OpenNibWindowFromCFBundle(cPluginBundleID, "zor",
                                                ConfigWindowName(theConfig->mediaType));
        AttachWorkSpace(lgTheWindow, &theWorkSpace);
        InstallEventHandler(GetWindowEventTarget(lgTheWindow), NewEventHandlerUPP(TheDialogHandler),
                            1, kCommandEvents, lgTheWindow, nullptr);
        // The controls are filled while the window is not yet shown, so it first appears with the
        // configuration's values.
        SetupDialog(lgTheWindow, theConfig);
        ShowWindow(lgTheWindow);
        SetPortWindowPort(lgTheWindow);
        SelectWindow(lgTheWindow);
        // Set anew on each round: the 0 left by a change of format would otherwise reopen the
        // window if this loop ended without a command.
        theWorkSpace.itemHit = -1;
        RunAppModalLoopForWindow(lgTheWindow);
        // OK saves while the window is still up, so that a save that fails
        // is told over it before it goes.
        if (theWorkSpace.itemHit == 1) theSaved = SaveSettingsOrAlert(theConfig);
        DisposeWindow(lgTheWindow);
        lgTheWindow = nullptr;
        // Only a change of format reopens the window; a loop that ended
        // without OK counts as Cancel, so nothing unasked for is saved.
        if (theWorkSpace.itemHit != 0) break;
    }
    // Covers both 2 and -1. The function then still returns true, as theSaved only changes when a
    // save was tried.
    if (theWorkSpace.itemHit != 1) RestoreSettings(theConfig, theBackup);
    return theSaved;
}

void SetupDialog(WindowRef theWindow, pluginDataPtr theConfig) {
    Assert(theWindow, "Nil Window in SetupDialog");
    Assert(theConfig, "Nil theConfig in SetupDialog");
    pluginWorkSpace* theWorkSpace = WindowWorkSpace(theWindow);
    Assert(theWorkSpace, "Nil workspace in SetupDialog");
    // The sliders' legends and the frame counter are written through this field, so it is set
    // before SetupSliders. theFrameCtrl is likewise needed by the first render, which happens
    // inside Config2Dlg.
    theWorkSpace->theWindow = theWindow;
    theWorkSpace->theFrameCtrl = SimpleGetControlByID(theWindow, FourCC("Clip"), 1);
    Assert(theWorkSpace->theFrameCtrl, "Cannot acces Clip 1 CTRL");
    SetupColors(theWindow, theConfig);
    SetupSliders(theWindow);
    SimpleHideControl(theWindow, FourCC("Rect"), 1);
    SimpleHideControl(theWindow, FourCC("Rect"), 2);
    SimpleSetControlValueByID(theWindow, cMediaSig, 1, theConfig->mediaType);
    ShowKeepProps(theWindow, theConfig);
    // Writes through the control references that SetupColors and SetupSliders have just stored, so
    // it cannot come before them.
    Config2Dlg(*theWorkSpace, theWorkSpace->theConfig);
    CalcAndKeepImageProps(*theWorkSpace);
    // The render inside Config2Dlg came before this call, hence the second one that follows.
    RenderLineArt(theWorkSpace->theConfig);
    ReRenderAndBlit(*theWorkSpace);
}

void SetupColors(WindowRef theWindow, pluginDataPtr theConfig) {
    for (int16_t n = 1; n <= cNumColors; ++n) {
        ControlRef theBox = SimpleGetControlByID(theWindow, cColorSig, n);
        Str255 theLocation, theNumber;
        // Builds the assertion text for this box ahead of the check; for box 3 it reads "Cannot
        // allocate color3 in SetupDialog".
        PStrFromC(theLocation, "Cannot allocate color");
        Num2Text(n, theNumber);
        PStrAppend(theLocation, theNumber);
        PStrAppendC(theLocation, " in SetupDialog");
        Assert(theBox, theLocation);
        // The range goes in before the value, since a control keeps its value within its limits.
        SetControl32BitMinimum(theBox, 0);
        SetControl32BitMaximum(theBox, cMaxPackedColor);
        SetControl32BitValue(theBox, RGBColor2LongInt(theConfig->colors[n]));
        HideControl(theBox);
        SimpleHideControl(theWindow, cColorCaptionSig, n);
        // Hidden boxes are stored too, because Config2Dlg writes a value to every slot from 1 to
        // cNumColors.
        WindowWorkSpace(theWindow)->colors[n] = theBox;
    }
}

// ---- the command handler -------------------------------------------------------

OSStatus TheDialogHandler(EventHandlerCallRef, EventRef theEvent, void* userData) {
    WindowRef theWindow = static_cast<WindowRef>(userData);
    pluginWorkSpace* theWorkSpace = WindowWorkSpace(theWindow);
    if (!theWorkSpace) return eventNotHandledErr;  // no settings window of ours
    pluginWorkSpace& ws = *theWorkSpace;
    Str255 theText;
    EventCommandText(theEvent, theText);
    // Any command puts the result back to "running"; only EndModalLoop, called further down, gives
    // it a final value.
    ws.itemHit = -1;
    OSStatus theStatus = noErr;

    // The position in the table is the box number, so "Col3" yields 3. The empty entry 0 keeps the
    // two aligned and is never compared.
    static const char kColorCommands[cNumColors + 1][5] = {"",     "Col1", "Col2", "Col3",
                                                           "Col4", "Col5", "Col6"};
    int16_t theColorBox = 0;
    for (int16_t n = 1; n <= cNumColors && !theColorBox; ++n)
        if (CommandIs(theText, kColorCommands[n])) theColorBox = n;

    // All four characters count, so the two spaces after "ok" are part of the command.
    if (CommandIs(theText, "ok  "))
        EndModalLoop(ws, theWindow, 1);
    else if (CommandIs(theText, "not!"))
        EndModalLoop(ws, theWindow, 2);
    else if (CommandIs(theText, "Info"))
        ShowAbout();
    else if (theColorBox)
        ColorCommand(ws, theColorBox);
    else if (CommandIs(theText, "Adva"))
        StepFrame(ws, 1);
    else if (CommandIs(theText, "Revi"))
        StepFrame(ws, -1);
    else if (CommandIs(theText, "Rset"))
        ResetCommand(ws, theWindow);
    else if (CommandIs(theText, "Medi"))
        MediaCommand(ws, theWindow);
    else if (CommandIs(theText, "Sall"))
        SelectAllCommand(ws);
    else if (CommandIs(theText, "Help"))
        HelpCommand();
    else if (CommandIs(theText, "Keep"))
        KeepCommand(ws, theWindow);
    else
        theStatus = eventNotHandledErr;
    // eventNotHandledErr for an unknown command lets the event pass on to other handlers; every
    // command matched above returns noErr, even when it changed nothing.
    return theStatus;
}
