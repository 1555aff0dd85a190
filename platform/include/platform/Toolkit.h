// Toolkit.h - the window toolkit: windows made from layout ("nib") files,
// controls addressed by (signature, number), events with typed parameters
// and handler chains, custom control classes, application-modal loops and
// mouse tracking.
//
// Sections:
//   1. events: classes, kinds, parameters, handler chains
//   2. custom control classes
//   3. nib files and windows
//   4. controls
//   5. modal loops and mouse tracking
//   6. strings
//
// Everything runs on the main thread. A window's port uses the window's
// local coordinates: (0, 0) is its top-left corner. Drawing goes through
// QuickDraw into that port; the backend (Backend.h) only shows ports and
// delivers input.
#ifndef PLATFORM_TOOLKIT_H
#define PLATFORM_TOOLKIT_H

#include "platform/CoreFoundation.h"
#include "platform/QuickDraw.h"
#include "platform/ToolkitTypes.h"
#include "platform/Types.h"

extern "C" {

// ---- 1. events --------------------------------------------------------------
typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef OSType EventParamName;
typedef OSType EventParamType;
typedef uint32_t ItemCount;
typedef uint32_t ByteCount;
typedef double EventTime;
typedef int16_t ControlPartCode;
typedef uint32_t MenuRef;  // no menus here; kept for the command record's layout
typedef uint16_t MenuItemIndex;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent,
                                        void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;
EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);

typedef struct EventTypeSpec {
    OSType eventClass;
    uint32_t eventKind;
} EventTypeSpec;

enum : OSType {
    kEventClassControl = 0x636E746C,   // 'cntl'
    kEventClassCommand = 0x636D6473,   // 'cmds'
    kEventClassWindow = 0x77696E64,    // 'wind'
    kEventClassKeyboard = 0x6B657962,  // 'keyb'
};

enum : uint32_t {
    kEventControlHit = 1,
    kEventControlHitTest = 3,
    kEventControlDraw = 4,
    kEventControlActivate = 9,
    kEventControlDeactivate = 10,
    kEventControlTrack = 51,
    kEventControlOwningWindowChanged = 159,
    kEventCommandProcess = 1,
    kEventRawKeyDown = 1,
    kEventWindowClose = 72,
};

enum : EventParamName {
    kEventParamDirectObject = 0x2D2D2D2D,     // '----'
    kEventParamMouseLocation = 0x6D6C6F63,    // 'mloc'
    kEventParamKeyModifiers = 0x6B6D6F64,     // 'kmod'
    kEventParamControlPart = 0x63707274,      // 'cprt'
    kEventParamKeyCode = 0x6B636F64,          // 'kcod'
    kEventParamKeyMacCharCodes = 0x6B636872,  // 'kchr'
};

enum : EventParamType {
    typeWildCard = 0x2A2A2A2A,         // '****'
    typeControlRef = 0x6374726C,       // 'ctrl'
    typeWindowRef = 0x77696E64,        // 'wind'
    typeQDPoint = 0x51447074,          // 'QDpt'
    typeUInt32 = 0x6D61676E,           // 'magn'
    typeControlPartCode = 0x63707274,  // 'cprt'
    typeHICommand = 0x68636D64,        // 'hcmd'
    typeChar = 0x54455854,             // 'TEXT'
};

// A key press goes to the window that takes input as kEventClassKeyboard /
// kEventRawKeyDown: its code (kEventParamKeyCode, typeUInt32), its character
// (kEventParamKeyMacCharCodes, typeChar, one byte) and the modifiers. When
// no handler takes it, Return and Enter press the window's default button
// and Escape sends Cancel ('not!').
enum : uint32_t {
    kToolkitKeyReturn = 0x24,
    kToolkitKeyTab = 0x30,
    kToolkitKeySpace = 0x31,
    kToolkitKeyBackspace = 0x33,
    kToolkitKeyEscape = 0x35,
    kToolkitKeyEnter = 0x4C,
    kToolkitKeyDelete = 0x75,
    kToolkitKeyLeft = 0x7B,
    kToolkitKeyRight = 0x7C,
    kToolkitKeyDown = 0x7D,
    kToolkitKeyUp = 0x7E,
};

// Key modifiers of kEventParamKeyModifiers.
enum : uint32_t {
    cmdKey = 0x100,
    shiftKey = 0x200,
    alphaLock = 0x400,
    optionKey = 0x800,
    controlKey = 0x1000,
};

enum : OSStatus {
    eventParameterNotFoundErr = -9870,
    errAECoercionFail = -1700,
    hiObjectClassExistsErr = -22080,
    kIBCarbonRuntimeCantFindNibFile = -10962,
    kIBCarbonRuntimeCantFindObject = -10960,
    kIBCarbonRuntimeObjectNotOfRequestedType = -10961,
    kToolkitLayoutBrokenErr = -10963,  // the layout file is not a valid layout
    kToolkitNoBackendErr = -10964,     // a modal loop was asked for with no input left
};

// The command record of a command event: 14 bytes, packed.
#pragma pack(push, 2)
typedef struct HICommand {
    uint32_t attributes;
    uint32_t commandID;
    struct {
        MenuRef menuRef;
        MenuItemIndex menuItemIndex;
    } menu;
} HICommand;
#pragma pack(pop)
static_assert(sizeof(HICommand) == 14, "HICommand is 14 bytes");

enum : uint32_t {
    kHICommandFromControl = 1u << 2
};
enum : uint32_t {
    kHICommandOK = 0x6F6B2020,      // 'ok  '
    kHICommandCancel = 0x6E6F7421,  // 'not!'
};

OSStatus CreateEvent(CFAllocatorRef alloc, OSType eventClass, uint32_t kind, EventTime when,
                     uint32_t flags, EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
OSType GetEventClass(EventRef event);
uint32_t GetEventKind(EventRef event);
// eventParameterNotFoundErr when the event has no such parameter,
// errAECoercionFail when it has another type (typeWildCard takes any). At
// most bufferSize bytes are copied; outActualSize gets the full size.
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
                           EventParamType* outActualType, ByteCount bufferSize,
                           ByteCount* outActualSize, void* outData);
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size,
                           const void* data);

EventTargetRef GetWindowEventTarget(WindowRef window);
EventTargetRef GetControlEventTarget(ControlRef control);
EventTargetRef GetApplicationEventTarget(void);
// Handlers run newest first; a handler that returns eventNotHandledErr
// passes the event on to the next one.
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
// Runs the rest of the chain from inside a handler.
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

// ---- 2. custom control classes ----------------------------------------------
typedef struct OpaqueToolboxObjectClassRef* ToolboxObjectClassRef;
// The class handler receives the listed control events of every control of
// the class. hiObjectClassExistsErr for an identifier already registered.
OSStatus RegisterToolboxObjectClass(CFStringRef classID, ToolboxObjectClassRef baseClass,
                                    ItemCount numEvents, const EventTypeSpec* eventList,
                                    EventHandlerUPP handler, void* userData,
                                    ToolboxObjectClassRef* outClass);
// Controls of the class that still exist stop receiving its events.
OSStatus UnregisterToolboxObjectClass(ToolboxObjectClassRef classRef);

// ---- 3. nib files and windows -----------------------------------------------
typedef struct OpaqueIBNibRef* IBNibRef;
// Reads Resources/<name>.nib of the bundle. fnfErr when it is missing,
// kToolkitLayoutBrokenErr when it is not a valid layout (the reason, with
// the file and line, is in ToolkitLastError() and on standard error).
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName,
                                        IBNibRef* outNibRef);
// The same, for a layout file anywhere (tools and tests).
OSStatus CreateNibReferenceWithPath(const char* path, IBNibRef* outNibRef);
void DisposeNibReference(IBNibRef nibRef);
// Makes the named window, hidden. kIBCarbonRuntimeCantFindObject when the
// nib has no such window, errUnknownControl when one of its controls is of
// a class that is not registered.
OSStatus CreateWindowFromNib(IBNibRef nibRef, CFStringRef name, WindowRef* outWindow);

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
Boolean IsWindowVisible(WindowRef window);
void SelectWindow(WindowRef window);
// Disposes of the window with its controls and handlers; a modal loop
// running for it ends.
void DisposeWindow(WindowRef window);
CGrafPtr GetWindowPort(WindowRef window);
void SetPortWindowPort(WindowRef window);
// Redraws the whole window: background, then every visible control.
void DrawControls(WindowRef window);
// The window's name in its nib, and its title.
const char* GetWindowName(WindowRef window);
void SetWindowTitleC(WindowRef window, const char* utf8Title);
const char* GetWindowTitleC(WindowRef window);
// The window's reference constant: one pointer of its owner's, nil until set,
// that travels with the window (and goes with it when it is disposed of).
typedef void* SRefCon;
void SetWRefCon(WindowRef window, SRefCon data);
SRefCon GetWRefCon(WindowRef window);
// The window a port belongs to, or nil.
WindowRef GetWindowFromPort(CGrafPtr port);
// Shows what was drawn straight into a window's port (outside a control's
// draw event, e.g. by a track loop) on the screen now. The region is
// ignored: the whole window is shown. A port of no window is left alone.
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);

// Where the window lies on the screen (its content; windows here have no
// frame of their own).
typedef uint16_t WindowRegionCode;
enum : WindowRegionCode {
    kWindowStructureRgn = 32,
    kWindowContentRgn = 33
};
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);

// No window is wider or taller than this: no screen is, and a port that
// large would take gigabytes.
constexpr int kToolkitMaxWindowSide = 16384;

// Windows made in code (alerts, the colour picker): hidden, no controls;
// centred over the window that takes input, else over the screen, and kept
// on the screen.
WindowRef NewToolkitWindow(const char* name, const char* utf8Title, int16_t width, int16_t height);

// ---- 4. controls ------------------------------------------------------------
typedef struct ControlID {
    OSType signature;
    int32_t id;
} ControlID;

typedef void (*ControlActionProcPtr)(ControlRef control, ControlPartCode part);
typedef ControlActionProcPtr ControlActionUPP;
ControlActionUPP NewControlActionUPP(ControlActionProcPtr proc);
void DisposeControlActionUPP(ControlActionUPP upp);

enum : OSType {
    kControlEditTextCFStringTag = 0x63667374 /* 'cfst' */,
    kControlStaticTextTextTag = 0x74657874 /* 'text' */
};
enum : ControlPartCode {
    kControlNoPart = 0,
    kControlIndicatorPart = 129,
    kControlButtonPart = 10,
    kControlCheckBoxPart = 11,
    kControlDisabledPart = 254,
    kControlInactivePart = 255,
};

// The standard kinds, and custom controls of a registered class.
enum ToolkitControlKind : int16_t {
    kToolkitPushButton = 1,
    kToolkitSlider,
    kToolkitStaticText,
    kToolkitCheckBox,
    kToolkitChoice,  // one of several options, value 1..n
    kToolkitGroupBox,
    kToolkitCustom,
};

// errUnknownControl when the window has no control with that address.
OSStatus GetControlByID(WindowRef window, const ControlID* id, ControlRef* outControl);
int32_t GetControl32BitValue(ControlRef control);
// Clamped to the control's range; redraws the control when it changes.
void SetControl32BitValue(ControlRef control, int32_t value);
int32_t GetControl32BitMinimum(ControlRef control);
int32_t GetControl32BitMaximum(ControlRef control);
void SetControl32BitMinimum(ControlRef control, int32_t value);
void SetControl32BitMaximum(ControlRef control, int32_t value);
// Tag 'text': the control's text (Mac Roman bytes, no length byte).
OSErr SetControlData(ControlRef control, ControlPartCode part, OSType tag, Size size,
                     const void* data);
OSErr GetControlData(ControlRef control, ControlPartCode part, OSType tag, Size bufferSize,
                     void* outData, Size* outActualSize);
void Draw1Control(ControlRef control);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
Boolean IsControlVisible(ControlRef control);
Rect* GetControlBounds(ControlRef control, Rect* outBounds);
void SetControlBounds(ControlRef control, const Rect* bounds);
uint16_t GetControlHilite(ControlRef control);
void HiliteControl(ControlRef control, ControlPartCode part);
OSStatus ActivateControl(ControlRef control);    // highlight 0, activate event
OSStatus DeactivateControl(ControlRef control);  // highlight 255, activate event
WindowRef GetControlOwner(ControlRef control);
// The live action, called at every step while the control is tracked.
void SetControlAction(ControlRef control, ControlActionUPP action);
OSType GetControlCommandID(ControlRef control);
ToolkitControlKind GetControlKind(ControlRef control);
OSStatus GetControlID(ControlRef control, ControlID* outID);

// ---- 5. modal loops and mouse tracking --------------------------------------
typedef uint16_t MouseTrackingResult;
enum : MouseTrackingResult {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2,
    kMouseTrackingMouseExited = 3,
    kMouseTrackingMouseEntered = 4,
    kMouseTrackingMouseDragged = 5,
    kMouseTrackingKeyModifiersChanged = 6,
    kMouseTrackingUserCancelled = 7,
    kMouseTrackingTimedOut = 8,
    kMouseTrackingMouseMoved = 9,
};

// Runs the window's modal loop until QuitAppModalLoopForWindow; loops nest.
// Only the innermost modal window takes input meanwhile.
OSStatus RunAppModalLoopForWindow(WindowRef window);
OSStatus QuitAppModalLoopForWindow(WindowRef window);
// Waits for the next mouse event while the button is held; the location is
// in the local coordinates of the port's window.
OSStatus TrackMouseLocation(GrafPtr inPort, Point* outPt, MouseTrackingResult* outResult);
// The same, also giving the modifier keys.
OSStatus TrackMouseLocationWithModifiers(GrafPtr inPort, Point* outPt, uint32_t* outModifiers,
                                         MouseTrackingResult* outResult);

// ---- 6. strings ---------------------------------------------------------------
// Decimal digits, "-" for negative numbers, "0" for zero.
void NumToString(int32_t theNum, Str255 theString);

}  // extern "C"

// Why the last nib or window call failed, in words ("" when it did not).
const char* ToolkitLastError();

#endif
