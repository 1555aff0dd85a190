// dlgUtils.h - the settings window's shared workspace, the access to the
// effect rectangle that the window edits, and what the window's three
// custom control classes share: their identifiers, their registration and
// the parameters of their events.
#ifndef ZOR_DLGUTILS_H
#define ZOR_DLGUTILS_H

#include <string>

#include "../effect/PluginDefines.h"
#include "HYPlugin.h"
#include "platform/QuickDraw.h"
#include "platform/Toolkit.h"

// The settings window's workspace. The custom button fills one for its
// click; DoConfig hands it to every window it opens as the window's
// reference constant, so the window's handlers, actions and controls find
// it through the window they work in.
struct pluginWorkSpace {
    pluginDataPtr theConfig;       // the live configuration the window edits
    HYPluginParams* iMovieParams;  // the click's parameter block, to fetch frames
    GWorldPtr sourceClip;          // the unprocessed frame shown
    GWorldPtr theFXClip;           // the processed preview frame
    int32_t currFrameIndex;
    int32_t minFrameIndex;  // host frame number of index 0
    int32_t maxFrameIndex;
    int16_t activeRel;  // 1 start rectangle, 2 end rectangle
    ControlRef theFrameCtrl;
    ControlRef sliders[cNumSliders + 1];
    ControlRef clipSlider;
    ControlRef colors[cNumColors + 1];
    WindowRef theWindow;
    // How the window's modal loop ended: -1 running, 1 OK, 2 Cancel, 0 the
    // video format changed.
    int16_t itemHit;
};

// Gives theWindow theWorkSpace; both must outlive each other's use.
void AttachWorkSpace(WindowRef theWindow, pluginWorkSpace* theWorkSpace);
// The workspace of the window, or of the control's window; nil for a
// window that has none (a layout opened on its own).
pluginWorkSpace* WindowWorkSpace(WindowRef theWindow);
pluginWorkSpace* ControlWorkSpace(ControlRef theControl);

// The rectangle being edited: always startRel, one rectangle being in use.
relRect GetCurrentRel(const pluginWorkSpace& theWorkSpace);
void PutCurrentRel(pluginWorkSpace& theWorkSpace, const relRect& theRel);

// Renders the preview, sourceClip into theFXClip, with the workspace's live
// configuration and frame indices.
void CallWorkSpaceEffect(const pluginWorkSpace& theWorkSpace);

// A caution alert over the window, with one OK button; the texts are not
// cut, so a path in them stays whole.
void ShowCautionAlert(const char* theMessage, const std::string& theExplanation);

// ---- the custom control classes -------------------------------------------

// The bundle identifier without its last component, followed by theSuffix
// (".clip", ".color", ".imageCTRL"); the caller releases it.
CFStringRef CopyControlClassID(const char* theSuffix);

// A registered class and its handler, as each control module keeps them.
struct DialogControlClass {
    ToolboxObjectClassRef classRef;
    EventHandlerUPP handler;
};
// Registers theHandler for the control events theKinds (class 'cntl'), in
// their order; the registration's result is not acted on.
void RegisterDialogControlClass(DialogControlClass& theClass, const char* theSuffix,
                                const uint32_t* theKinds, ItemCount theCount,
                                EventHandlerProcPtr theHandler);
// Unregisters the class when it is registered and releases its handler.
void UnregisterDialogControlClass(DialogControlClass& theClass);

// Parameters of a control event; absent ones read as nil or zero.
ControlRef EventControl(EventRef theEvent);
Point EventMouseLocation(EventRef theEvent);
UInt32 EventKeyModifiers(EventRef theEvent);
void SetEventControlPart(EventRef theEvent, ControlPartCode thePart);
// A hit test of a control that is one part: 1 inside its bounds, else 0.
void AnswerHitTestInBounds(ControlRef theControl, EventRef theEvent);

// The control's highlight says inactive or disabled: it draws nothing.
Boolean IsControlDimmed(ControlRef theControl);

#endif
