// carbonmacros.h - window and control helpers: opening a nib window of a
// bundle, finding controls by (signature, number) and the common
// operations on them, and two small text conversions.
#ifndef ZOR_CARBONMACROS_H
#define ZOR_CARBONMACROS_H

#include "platform/Toolkit.h"
#include "platform/Types.h"

// The window named theWindow of the nib theNib ("zor" when empty) of the
// bundle theIdentifier, hidden. Ends the process when it cannot be opened.
WindowRef OpenNibWindowFromCFBundle(const char* theIdentifier, const char* theNib,
                                    const char* theWindow);

// The code's four bytes, most significant first: always four characters.
void CommandID2Str(UInt32 commandID, Str255 theStr);
// Decimal digits, "-" for negative numbers.
void Num2Text(SInt32 theNum, Str255 theText);

// nil when the window has no control with that address.
ControlRef SimpleGetControlByID(WindowRef theWindow, OSType theSig, SInt16 theID);
Rect GetControlBox(ControlRef theControl);
// Sets the control's text and redraws it at once; no control, no effect.
void SimpleSetControlText(WindowRef theWindow, OSType theSig, SInt16 theID,
                          ConstStr255Param theText);
void SimpleShowControl(WindowRef theWindow, OSType theSig, SInt16 theID);
void SimpleHideControl(WindowRef theWindow, OSType theSig, SInt16 theID);
// 0 for a control that is not there.
SInt32 SimpleGetControlValueByID(WindowRef theWindow, OSType theSig, SInt16 theID);
// No control, no effect.
void SimpleSetControlValueByID(WindowRef theWindow, OSType theSig, SInt16 theID, SInt32 theVal);

#endif
