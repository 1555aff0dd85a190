// ColorPickerDialog.h - the colour picker: a modal window with the prompt,
// the colour before and after, red, green and blue sliders, OK and Cancel.
#ifndef PLATFORM_COLORPICKERDIALOG_H
#define PLATFORM_COLORPICKERDIALOG_H

#include "platform/Types.h"

extern "C" {

typedef struct OpaqueCMProfileRef* CMProfileHandle;  // only nil: plain RGB
typedef void* UserEventUPP;                          // only nil
typedef void* NColorChangedUPP;                      // only nil
typedef uintptr_t URefCon;
typedef int16_t DialogPlacementSpec;

enum : uint32_t {
    kColorPickerDialogIsMoveable = 1,
    kColorPickerDialogIsModal = 2,
    kColorPickerCanModifyPalette = 4,
    kColorPickerCanAnimatePalette = 8,
    kColorPickerAppIsColorSyncAware = 16,
    kColorPickerInSystemDialog = 32,
    kColorPickerInApplicationDialog = 64,
    kColorPickerInPickerDialog = 128,
};

enum : DialogPlacementSpec {
    kAtSpecifiedOrigin = 0,
    kDeepestColorScreen = 1,
    kCenterOnMainScreen = 2,
};

typedef union CMColor {
    RGBColor rgb;
    CMYColor cmy;
} CMColor;

typedef struct PMColor {
    CMProfileHandle profile;
    CMColor color;
} PMColor;

typedef struct PickerMenuItemInfo {
    int16_t editMenuID;
    int16_t cutItem;
    int16_t copyItem;
    int16_t pasteItem;
    int16_t clearItem;
    int16_t undoItem;
} PickerMenuItemInfo;

typedef struct NColorPickerInfo {
    PMColor theColor;
    CMProfileHandle dstProfile;
    uint32_t flags;
    DialogPlacementSpec placeWhere;
    Point dialogOrigin;
    OSType pickerType;
    UserEventUPP eventProc;
    NColorChangedUPP colorProc;
    URefCon colorProcData;
    Str255 prompt;
    PickerMenuItemInfo mInfo;
    Boolean newColorChosen;
    uint8_t reserved;
} NColorPickerInfo;

// Runs the picker modally, starting from theColor.color.rgb. OK sets
// newColorChosen and the chosen colour; Cancel leaves both as they were.
// noErr either way; paramErr for a nil record.
OSErr NPickColor(NColorPickerInfo* theColorInfo);

}  // extern "C"

#endif
